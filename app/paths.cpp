#include "paths.h"

std::wstring DirectoryOf(const std::wstring& path) {
  const size_t lastBackslash = path.rfind(L'\\');
  if (lastBackslash == std::wstring::npos) return L"";
  return path.substr(0, lastBackslash);
}
