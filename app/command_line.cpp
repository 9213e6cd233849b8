#include "command_line.h"

#include "../log/run_log.h"
#include "../platform/installer.h"
#include "paths.h"

namespace {

std::wstring ArgumentAt(int argc, wchar_t** argv, int index) {
  if (index >= argc || argv[index] == nullptr) return L"";
  return argv[index];
}

}  // namespace

bool IsLogOption(const std::wstring& argument) {
  // Only the start counts: a forward-slash path such as D:/pkg/local.msi is no log switch.
  return argument.size() >= 2 && argument[0] == L'/' && (argument[1] == L'L' || argument[1] == L'l');
}

std::wstring BuildInstallerParameters(int argc, wchar_t** argv) {
  std::wstring parameters = InstallerProgramName;
  for (int index = 1; index < argc; ++index) {
    const std::wstring argument = ArgumentAt(argc, argv, index);
    if (IsLogOption(argument))
      LogFilePath = DirectoryOf(ArgumentAt(argc, argv, index + 1)) + LogFileName;
    parameters += L' ';
    if (argument.find(L' ') != std::wstring::npos)
      parameters += L'"' + argument + L'"';
    else
      parameters += argument;
  }
  return parameters;
}
