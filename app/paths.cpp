#include "paths.h"

#include <algorithm>
#include <vector>

#include "../platform/process.h"

namespace {

// The platform's longest path, 32,767 characters, and the terminating zero.
constexpr DWORD LongestModulePath = 32768;

}  // namespace

std::wstring DirectoryOf(const std::wstring& path) {
  const size_t lastBackslash = path.rfind(L'\\');
  if (lastBackslash == std::wstring::npos) return L"";
  return path.substr(0, lastBackslash);
}

std::wstring OwnExecutablePath() {
  for (DWORD size = 260;; size = std::min(size * 2, LongestModulePath)) {
    std::vector<wchar_t> buffer(size, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return L"";
    if (length < size) return std::wstring(buffer.data(), length);
    // Cut short even at the platform's limit: a path this program cannot name.
    if (size == LongestModulePath) return L"";
  }
}

std::wstring DescriptionFileBeside(const std::wstring& programPath) {
  return DirectoryOf(programPath) + L"\\Quillmore.xml";
}
