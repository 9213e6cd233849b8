#include "installer_process.h"

#include <algorithm>

#include "../log/run_log.h"
#include "../platform/installer.h"
#include "../platform/process.h"
#include "../text/decimal.h"

namespace {

constexpr size_t MinimumCommandLineBuffer = 2000;
// The platform's limit, the terminating zero included. Longer lines are refused here:
// CreateProcessW may cut them instead of failing.
constexpr size_t LongestCommandLine = 32767;
constexpr DWORD PollingInterval = 100;

// The installer is taken from the system directory only: a program search would also find
// an msiexec.exe planted beside this program or in its working directory.
bool SystemInstallerPath(std::wstring& path) {
  const UINT needed = GetSystemDirectoryW(nullptr, 0);
  if (needed == 0) return false;
  std::wstring directory(needed + 1, L'\0');
  const UINT length = GetSystemDirectoryW(directory.data(), static_cast<UINT>(directory.size()));
  if (length == 0 || length >= directory.size()) return false;
  path.assign(directory, 0, length).append(L"\\").append(InstallerProgramName);
  return true;
}

void LogFailure(const char* what, DWORD error) {
  std::string line = what;
  WriteLogLine(LogFilePath, line.append(", error: ").append(DecimalText(error)));
}

}  // namespace

DWORD RunInstaller(const std::wstring& commandLine) {
  STARTUPINFOW startupInfo{};
  startupInfo.cb = sizeof startupInfo;
  startupInfo.dwFlags = STARTF_USESHOWWINDOW;
  startupInfo.wShowWindow = SW_SHOWDEFAULT;
  PROCESS_INFORMATION processInformation{};

  // CreateProcessW may write into the command line, so it gets a copy of its own.
  std::wstring writableCommandLine(std::max(commandLine.size(), MinimumCommandLineBuffer), L'\0');
  commandLine.copy(writableCommandLine.data(), commandLine.size());

  std::wstring program;
  if (!SystemInstallerPath(program)) {
    LogFailure("The system directory could not be found", GetLastError());
    return InstallationFailed;
  }
  if (commandLine.size() + 1 > LongestCommandLine) {
    LogFailure("Installation process could not be started", ERROR_FILENAME_EXCED_RANGE);
    return InstallationFailed;
  }
  if (!CreateProcessW(program.c_str(), writableCommandLine.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startupInfo, &processInformation)) {
    LogFailure("Installation process could not be started", GetLastError());
    return InstallationFailed;
  }
  SkipUnwritableLogLines();
  WriteLogLine(LogFilePath, "Installation process was started with process-ID: " +
                                DecimalText(processInformation.dwProcessId));

  bool ended = WaitForSingleObject(processInformation.hProcess, INFINITE) == WAIT_OBJECT_0;
  DWORD exitCode = STILL_ACTIVE;
  bool read = GetExitCodeProcess(processInformation.hProcess, &exitCode) != FALSE;
  // Only a failed wait leaves the end open; 259 after a completed wait is the real code.
  while (read && !ended && exitCode == STILL_ACTIVE) {
    Sleep(PollingInterval);
    ended = WaitForSingleObject(processInformation.hProcess, 0) == WAIT_OBJECT_0;
    read = GetExitCodeProcess(processInformation.hProcess, &exitCode) != FALSE;
  }
  const DWORD readError = read ? 0 : GetLastError();
  CloseHandle(processInformation.hThread);
  CloseHandle(processInformation.hProcess);
  if (!read) {
    LogFailure("The exit code of the installation process could not be read", readError);
    return InstallationFailed;
  }
  return exitCode;
}
