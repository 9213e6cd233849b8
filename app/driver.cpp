#include "driver.h"

#include <string>

#include "../description/description_check.h"
#include "../description/description_file.h"
#include "../detection/installed_product.h"
#include "../installer/installer_process.h"
#include "../log/ansi_text.h"
#include "../log/run_log.h"
#include "../platform/bitness.h"
#include "../platform/console.h"
#include "../platform/file.h"
#include "../platform/installer.h"
#include "../text/decimal.h"
#include "command_line.h"
#include "installer_operation.h"
#include "paths.h"

bool Is64BitOs = false;

namespace {

// A console that only this process is attached to is the one Windows made for it (started
// by a service, say): let it go, which also closes its window. A console shared with others,
// such as the administrator's own command prompt, stays as it is.
void ReleaseOwnConsole() {
  DWORD attached[2];
  if (GetConsoleProcessList(attached, 2) == 1) FreeConsole();
}

bool DetectIs64BitOs() {
  if (ProcessIs64Bit) return true;
  BOOL answer = FALSE;
  FARPROC procedure = GetProcAddress(GetModuleHandleA("kernel32"), "IsWow64Process");
  if (procedure != nullptr) {
    auto isWow64Process =
        reinterpret_cast<IsWow64ProcessFunction>(reinterpret_cast<void*>(procedure));
    isWow64Process(GetCurrentProcess(), &answer);
  }
  return answer != FALSE;
}

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Starts the installer and logs its exit code. A cancelled installation of a version that is
// installed already counts as done.
DWORD RunAndLogInstaller(const std::wstring& parameters, const std::string& loggedParameters,
                         bool requestedVersionInstalled) {
  WriteLogLine(LogFilePath, "Installation will be started, parameters are: " + loggedParameters);
  DWORD exitCode = RunInstaller(parameters);
  if (exitCode == InstallationCancelledByUser && requestedVersionInstalled) {
    WriteLogLine(LogFilePath, "The installation returned 1602 but is ignored and handeled as OK!");
    exitCode = 0;
  }
  WriteLogLine(LogFilePath, "Exit code of installation: " + DecimalText(exitCode));
  return exitCode;
}

}  // namespace

int RunQuillmore(const std::wstring& commandLine) {
  const RunLogCloser closesTheLogOnEveryWayOut;
  ReleaseOwnConsole();
  const std::wstring arguments = ArgumentsAfterProgram(commandLine);
  const std::wstring installerParameters = BuildInstallerParameters(arguments);
  // The log gets the parameters as the ANSI functions would have seen them.
  const std::string loggedParameters = AnsiTextOf(installerParameters);
  LogFilePath = RunLogFilePath(arguments);
  WriteLogLine(LogFilePath, "=========== Logging started - Application Quillmore ===========\n");
  Is64BitOs = DetectIs64BitOs();
  WriteLogLine(LogFilePath, Is64BitOs ? "64Bit-OS detected" : "32Bit-OS detected");

  // Without its own path the program has no folder of its own: a \Quillmore.xml at the root
  // of the drive is not its description file.
  const std::wstring programPath = OwnExecutablePath();
  const std::wstring descriptionFilePath = DescriptionFileBeside(programPath);
  if (programPath.empty() || !FileExists(descriptionFilePath)) {
    WriteLogLine(LogFilePath, "No XML-file found. Application will be terminated with ExitCode 2.");
    return 2;
  }
  const DescriptionContent description = ReadDescriptionFile(descriptionFilePath);
  // Held by a scanner or a download without read sharing, a folder, no right to read it: the
  // log says why the run ends.
  if (description.unreadable) {
    WriteLogLine(LogFilePath, "The xml-file cannot be opened for reading (error " +
                                  DecimalText(description.openError) +
                                  "). Application will be terminated with ExitCode 1.");
    return 1;
  }
  const std::string upgradeCode = FirstValue(description.upgradeCodes);
  const std::string requestedVersion = FirstValue(description.displayVersions);
  const std::string upgradeCodeKey = UpgradeCodesKeyPrefix + upgradeCode;
  WriteLogLines(LogFilePath, {"Parameter(s): " + loggedParameters,
                              "Given version number from xml-file: " + requestedVersion,
                              "Given UpgradCode from xml-file: " + upgradeCode});

  DWORD exitCode = 0;
  if (!RequestsInstallation(arguments)) {
    // An uninstall or a repair skipped for a newer version would be a failure reported as
    // success.
    WriteLogLine(LogFilePath,
                 "No installation requested: msiexec is started without a version check.");
    exitCode = RunAndLogInstaller(installerParameters, loggedParameters, false);
  } else {
    // A file that cannot be right would look up nothing and install everywhere: no guessing.
    const std::string refusal = RefusalLine(CheckDescription(description));
    if (!refusal.empty()) {
      WriteLogLine(LogFilePath, refusal);
      return 2;
    }
    const DetectionResult detection = FindInstalledVersion(upgradeCodeKey, requestedVersion);
    if (detection != NewerFound)
      exitCode =
          RunAndLogInstaller(installerParameters, loggedParameters, detection == RequestedFound);
  }
  WriteLogLine(LogFilePath,
               "=========== Logging finished - Application Quillmore ===========\n\n");
  // All 32 bits of the installer's code reach the process exit code.
  return static_cast<int>(exitCode);
}
