#include "paths.h"

#include <vector>

#include "../platform/process.h"

namespace {

constexpr DWORD LongestModulePath = 32768;

}  // namespace

std::wstring DirectoryOf(const std::wstring& path) {
  const size_t lastBackslash = path.rfind(L'\\');
  if (lastBackslash == std::wstring::npos) return L"";
  return path.substr(0, lastBackslash);
}

std::wstring OwnExecutablePath() {
  for (DWORD size = 260; size <= LongestModulePath; size *= 2) {
    std::vector<wchar_t> buffer(size, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return L"";
    if (length < size) return std::wstring(buffer.data(), length);
  }
  return L"";
}

std::wstring DescriptionFileBeside(const std::wstring& programPath) {
  return DirectoryOf(programPath) + L"\\Quillmore.xml";
}
