#include "command_line.h"

#include "../log/run_log.h"
#include "../platform/installer.h"
#include "paths.h"

namespace {

std::string ArgumentAt(int argc, char** argv, int index) {
  if (index >= argc || argv[index] == nullptr) return "";
  return argv[index];
}

}  // namespace

bool IsLogOption(const std::string& argument) {
  // Only the start counts: a forward-slash path such as D:/pkg/local.msi is no log switch.
  return argument.rfind("/L", 0) == 0 || argument.rfind("/l", 0) == 0;
}

std::string BuildInstallerParameters(int argc, char** argv) {
  std::string parameters = InstallerProgramName;
  for (int index = 1; index < argc; ++index) {
    const std::string argument = ArgumentAt(argc, argv, index);
    if (IsLogOption(argument))
      LogFilePath = DirectoryOf(ArgumentAt(argc, argv, index + 1)) + "\\Quillmore.log";
    parameters += ' ';
    if (argument.find(' ') != std::string::npos)
      parameters += '"' + argument + '"';
    else
      parameters += argument;
  }
  return parameters;
}
