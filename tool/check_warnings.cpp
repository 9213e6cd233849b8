#include "check_warnings.h"

#include "../app/command_line.h"
#include "../app/paths.h"
#include "../log/run_log.h"
#include "../platform/file.h"
#include "../platform/process.h"
#include "shown_text.h"

namespace {

constexpr wchar_t LineEnd[] = L"\r\n";

// Whether the folder is missing here, or something other than a folder is at its name: no
// file can be made in it. "" is the root of the current drive and "C:" the root of drive C,
// asked for with a backslash, as "C:" alone names the drive's current folder. A folder that
// cannot be asked about (no right to, a share out of reach) may well be there.
bool FolderMissing(const std::wstring& folder) {
  const bool root = folder.empty() || folder.back() == L':';
  const DWORD attributes = GetFileAttributesW((root ? folder + L'\\' : folder).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The folder shown in a warning: the root of the current drive has no name of its own.
std::wstring FolderShown(const std::wstring& folder) { return folder.empty() ? L"\\" : folder; }

// Where the run writes its log when the log's folder is missing: the program's fallback.
std::wstring MissingFolderWarning(const std::wstring& runLogPath) {
  const std::wstring folder = DirectoryOf(runLogPath);
  if (!FolderMissing(folder)) return L"";
  const std::wstring warning =
      L"Warning: there is no folder " + FolderShown(folder) + WideOfAscii(" on this machine");
  const std::wstring fallback = FallbackLogFilePath(runLogPath);
  if (!fallback.empty() && !FolderMissing(DirectoryOf(fallback)))
    return warning + L"; here the run would write its log to " + fallback + L" instead." +
           LineEnd;
  const std::wstring nor =
      fallback.empty() ? L""
                       : L", nor " + FolderShown(DirectoryOf(fallback)) +
                             WideOfAscii(", the folder of the log used instead");
  return warning + nor +
         WideOfAscii("; here the run would have no log and end with exit code 1 before it "
                     "starts msiexec.\r\n");
}

bool BeginsLikeAnOption(const std::wstring& argument) {
  return !argument.empty() && (argument[0] == L'/' || argument[0] == L'-');
}

// Each log switch whose file name begins with / or -, as in "/l*v /qn": the option meant is
// lost, and without /qn msiexec waits under SYSTEM with its full interface that nobody sees.
std::wstring LogFileNameWarnings(const std::wstring& arguments) {
  std::wstring warnings;
  std::wstring logSwitch;
  std::wstring argument;
  LogRole role = NotForTheLog;
  for (size_t at = 0; NextArgumentWithLogRole(arguments, at, argument, role);) {
    if (role == LogSwitch) logSwitch = argument;
    if (role != LogSwitchFileName || !BeginsLikeAnOption(argument)) continue;
    warnings.append(L"Warning: msiexec takes ").append(argument);
    warnings.append(L", after the log switch ").append(logSwitch);
    warnings.append(WideOfAscii(", as its log file's name, not as an option; where an option "
                                "was meant, put the log file's name right after "));
    warnings.append(logSwitch).append(L".").append(LineEnd);
  }
  return warnings;
}

}  // namespace

std::wstring CommandLineWarnings(const std::wstring& arguments, const std::wstring& runLogPath) {
  size_t at = 0;
  std::wstring first;
  const std::wstring empty =
      NextArgument(arguments, at, first)
          ? L""
          : WideOfAscii("Warning: the command line is empty: msiexec started without arguments "
                        "shows its help in a window and waits until it is closed, and under "
                        "SYSTEM nobody sees that window.\r\n");
  return empty + MissingFolderWarning(runLogPath) + LogFileNameWarnings(arguments);
}
