#include "command_line.h"

#include "../log/run_log.h"
#include "../platform/installer.h"
#include "paths.h"

namespace {

bool IsBlank(wchar_t character) { return character == L' ' || character == L'\t'; }

// \\.\NUL and its like: msiexec's log goes nowhere the run log could follow.
bool IsDevicePath(const std::wstring& path) { return path.compare(0, 4, L"\\\\.\\") == 0; }

// What follows the program part and the blanks and tabs after it, exactly as written.
std::wstring ArgumentsAfterProgram(const std::wstring& commandLine) {
  bool quoted = false;
  size_t start = 0;
  for (; start < commandLine.size(); ++start) {
    if (commandLine[start] == L'"')
      quoted = !quoted;
    else if (!quoted && IsBlank(commandLine[start]))
      break;
  }
  while (start < commandLine.size() && IsBlank(commandLine[start])) ++start;
  return commandLine.substr(start);
}

// A log switch of the installer.
bool IsLogOption(const std::wstring& argument) {
  return argument.size() >= 2 && (argument[0] == L'/' || argument[0] == L'-') &&
         (argument[1] == L'L' || argument[1] == L'l');
}

}  // namespace

std::wstring BuildInstallerParameters(const std::wstring& commandLine) {
  const std::wstring arguments = ArgumentsAfterProgram(commandLine);
  if (arguments.empty()) return InstallerProgramName;
  return std::wstring(InstallerProgramName) + L' ' + arguments;
}

std::vector<std::wstring> InstallerArguments(const std::wstring& commandLine) {
  std::vector<std::wstring> arguments;
  bool inArgument = false;
  bool quoted = false;
  for (const wchar_t character : ArgumentsAfterProgram(commandLine)) {
    if (!quoted && IsBlank(character)) {
      inArgument = false;
      continue;
    }
    if (!inArgument) arguments.emplace_back();
    inArgument = true;
    if (character == L'"')
      quoted = !quoted;
    else
      arguments.back() += character;
  }
  return arguments;
}

std::wstring LogFilePathFromOptions(const std::vector<std::wstring>& arguments) {
  size_t lastLogOption = arguments.size();
  for (size_t index = 0; index < arguments.size(); ++index)
    if (IsLogOption(arguments[index])) lastLogOption = index;
  if (lastLogOption == arguments.size()) return L"";
  if (lastLogOption + 1 == arguments.size()) return LogFileName;
  const std::wstring& path = arguments[lastLogOption + 1];
  const std::wstring fullPath = path.empty() ? L"" : FullPathOf(path);
  if (fullPath.empty() || IsDevicePath(fullPath)) return L"";
  return DirectoryOf(fullPath) + LogFileName;
}
