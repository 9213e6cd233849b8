/*
 * Widens the tool's narrow texts, counts shown characters and sets line ends; the functions share
 * no state.
 */
#include "shown_text.h"

#include "../platform/text.h"

std::wstring ShownAnsiText(const std::string& text) {
  if (text.empty()) return L"";
  const int length = static_cast<int>(text.size());
  // The first call only measures. As the length is passed explicitly, no terminating null is
  // counted or written.
  const int needed = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  if (needed <= 0) return L"";
  std::wstring wide(static_cast<size_t>(needed), L'\0');
  const int written = MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), needed);
  wide.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return wide;
}

std::wstring WideOfAscii(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A literal needs no std::string of its own on the way.
std::wstring WideOfAscii(const char* text) {
  std::wstring wide;
  while (*text != '\0') wide += static_cast<wchar_t>(*text++);
  return wide;
}

size_t ShownWidth(const std::wstring& text) {
  size_t width = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    const unsigned unit = static_cast<unsigned>(text[at]) & 0xFFFF;
    const unsigned previous = at > 0 ? static_cast<unsigned>(text[at - 1]) & 0xFFFF : 0;
    // A low surrogate adds nothing only right after a high one: D83D DE00 counts 1 + 0 = 1, while
    // a lone half still counts 1.
    const bool pairsWithPrevious =
        unit >= 0xDC00 && unit <= 0xDFFF && previous >= 0xD800 && previous <= 0xDBFF;
    width += pairsWithPrevious ? 0 : 1;
  }
  return width;
}

std::string WithCrLf(const std::string& text) {
  std::string result;
  for (char c : text) {
    // Line ends must come in as bare line feeds: CR LF would turn into CR CR LF.
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}
