#include "paths.h"

#include <algorithm>

#include "../platform/file.h"
#include "../platform/process.h"

namespace {

// The platform's longest path, 32,767 characters, and the terminating zero.
constexpr DWORD LongestModulePath = 32768;
constexpr DWORD FirstPathBuffer = 260;

}  // namespace

std::wstring DirectoryOf(const std::wstring& path) {
  const size_t lastBackslash = path.rfind(L'\\');
  if (lastBackslash == std::wstring::npos) return L"";
  return path.substr(0, lastBackslash);
}

std::wstring OwnExecutablePath() {
  for (DWORD size = FirstPathBuffer;; size = std::min(size * 2, LongestModulePath)) {
    std::wstring buffer(size, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return L"";
    if (length < size) return buffer.substr(0, length);
    // Cut short even at the platform's limit: a path this program cannot name.
    if (size == LongestModulePath) return L"";
  }
}

std::wstring FullPathOf(const std::wstring& path) {
  std::wstring buffer(FirstPathBuffer, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), FirstPathBuffer, buffer.data(), nullptr);
  // Too small: the answer is the size needed, the terminating zero included.
  if (length > buffer.size()) {
    buffer = std::wstring(length, L'\0');
    length = GetFullPathNameW(path.c_str(), length, buffer.data(), nullptr);
  }
  if (length == 0 || length >= buffer.size()) return L"";
  return buffer.substr(0, length);
}

std::wstring DescriptionFileBeside(const std::wstring& programPath) {
  return DirectoryOf(programPath) + L"\\Quillmore.xml";
}
