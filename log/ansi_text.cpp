/*
 * Measures the converted text with one call, then fills a buffer of that size with a second;
 * failure of either gives an empty string.
 */
#include "ansi_text.h"

#include "../platform/text.h"

std::string AnsiTextOf(const std::wstring& text) {
  if (text.empty()) return "";
  const int length = static_cast<int>(text.size());
  const int needed =
      WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return "";
  std::string converted(static_cast<size_t>(needed), '\0');
  const int written = WideCharToMultiByte(CP_ACP, 0, text.data(), length, converted.data(),
                                          needed, nullptr, nullptr);
  // After a failed conversion this erases from 0, so the buffer's NUL filler is never returned.
  converted.erase(written > 0 ? static_cast<size_t>(written) : 0);
  return converted;
}
