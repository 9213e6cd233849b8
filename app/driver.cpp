#include "driver.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "../description/description_file.h"
#include "../detection/installed_product.h"
#include "../installer/decimal.h"
#include "../installer/installer_process.h"
#include "../log/run_log.h"
#include "../platform/bitness.h"
#include "../platform/console.h"
#include "../platform/file.h"
#include "../platform/installer.h"
#include "../platform/process.h"
#include "command_line.h"
#include "paths.h"

bool Is64BitOs = false;

namespace {

constexpr DWORD LongestModulePath = 32768;

// Only this process's own console: another program's window is none of its business.
void HideOwnConsoleWindow() {
  HWND console = GetConsoleWindow();
  if (console != nullptr) ShowWindow(console, SW_HIDE);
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

// The path of the running executable, whatever the command line called it.
std::string OwnExecutablePath() {
  for (DWORD size = 260; size <= LongestModulePath; size *= 2) {
    std::vector<char> buffer(size, '\0');
    const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), size);
    if (length == 0) return "";
    if (length < size) return std::string(buffer.data(), length);
  }
  return "";
}

}  // namespace

int RunQuillmore(int argc, char** argv) {
  HideOwnConsoleWindow();
  const std::string installerParameters = BuildInstallerParameters(argc, argv);
  if (LogFilePath.empty()) {
    const char* temp = std::getenv("TEMP");
    LogFilePath = std::string(temp == nullptr ? "" : temp) + "\\Quillmore.log";
  }
  WriteLogLine(LogFilePath, "=========== Logging started - Application Quillmore ===========\n");
  Is64BitOs = DetectIs64BitOs();
  WriteLogLine(LogFilePath, Is64BitOs ? "64Bit-OS detected" : "32Bit-OS detected");

  const std::string descriptionFilePath = DirectoryOf(OwnExecutablePath()) + "\\Quillmore.xml";
  if (!PathFileExistsA(descriptionFilePath.c_str())) {
    WriteLogLine(LogFilePath, "No XML-file found. Application will be terminated with ExitCode 2.");
    return 2;
  }
  const std::string upgradeCode =
      ExtractTagValue(ReadTaggedLine(descriptionFilePath, "<UpgradeCode>"));
  const std::string requestedVersion =
      ExtractTagValue(ReadTaggedLine(descriptionFilePath, "<DisplayVersion>"));
  const std::string upgradeCodeKey = UpgradeCodesKeyPrefix + upgradeCode;
  WriteLogLine(LogFilePath, "Parameter(s): " + installerParameters);
  WriteLogLine(LogFilePath, "Given version number from xml-file: " + requestedVersion);
  WriteLogLine(LogFilePath, "Given UpgradCode from xml-file: " + upgradeCode);

  const DetectionResult detection = FindInstalledVersion(upgradeCodeKey, requestedVersion);
  DWORD exitCode = 0;
  if (detection != NewerFound) {
    WriteLogLine(LogFilePath, "Installation will be started, parameters are: " + installerParameters);
    exitCode = RunInstaller(installerParameters);
    if (exitCode == InstallationCancelledByUser && detection == RequestedFound) {
      WriteLogLine(LogFilePath, "The installation returned 1602 but is ignored and handeled as OK!");
      exitCode = 0;
    }
    WriteLogLine(LogFilePath, "Exit code of installation: " + DecimalText(exitCode));
  }
  WriteLogLine(LogFilePath,
               "=========== Logging finished - Application Quillmore ===========\n\n");
  // All 32 bits of the installer's code reach the process exit code.
  return static_cast<int>(exitCode);
}
