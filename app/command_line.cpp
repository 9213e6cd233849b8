#include "command_line.h"

#include "../log/run_log.h"
#include "../platform/installer.h"
#include "paths.h"

namespace {

bool IsBlank(wchar_t character) { return character == L' ' || character == L'\t'; }

std::wstring ArgumentAt(int argc, wchar_t** argv, int index) {
  if (index >= argc || argv[index] == nullptr) return L"";
  return argv[index];
}

// A drive and a backslash, or two backslashes: a path that names its folder by itself.
bool IsAbsolutePath(const std::wstring& path) {
  if (path.compare(0, 2, L"\\\\") == 0) return true;
  if (path.size() < 3 || path[1] != L':' || path[2] != L'\\') return false;
  const wchar_t drive = path[0] | 0x20;
  return drive >= L'a' && drive <= L'z';
}

// The folder that the run log goes into for the path after a log option.
std::wstring LogDirectoryFor(const std::wstring& path) {
  if (path.empty() || IsAbsolutePath(path)) return DirectoryOf(path);
  const std::wstring fullPath = FullPathOf(path);
  // Should the system not resolve it, the path as written still names a place.
  return DirectoryOf(fullPath.empty() ? path : fullPath);
}

}  // namespace

std::wstring ArgumentsAfterProgram(const std::wstring& commandLine) {
  size_t end;
  if (!commandLine.empty() && commandLine[0] == L'"') {
    end = commandLine.find(L'"', 1);
    if (end == std::wstring::npos) return L"";
    ++end;
  } else {
    end = 0;
    while (end < commandLine.size() && !IsBlank(commandLine[end])) ++end;
  }
  while (end < commandLine.size() && IsBlank(commandLine[end])) ++end;
  return commandLine.substr(end);
}

std::wstring BuildInstallerParameters(const std::wstring& commandLine) {
  const std::wstring arguments = ArgumentsAfterProgram(commandLine);
  if (arguments.empty()) return InstallerProgramName;
  return std::wstring(InstallerProgramName) + L' ' + arguments;
}

bool IsLogOption(const std::wstring& argument) {
  // Only the start counts: a forward-slash path such as D:/pkg/local.msi is no log switch.
  return argument.size() >= 2 && argument[0] == L'/' && (argument[1] == L'L' || argument[1] == L'l');
}

std::wstring LogFilePathFromOptions(int argc, wchar_t** argv) {
  int lastLogOption = 0;
  for (int index = 1; index < argc; ++index)
    if (IsLogOption(ArgumentAt(argc, argv, index))) lastLogOption = index;
  if (lastLogOption == 0) return L"";
  return LogDirectoryFor(ArgumentAt(argc, argv, lastLogOption + 1)) + LogFileName;
}
