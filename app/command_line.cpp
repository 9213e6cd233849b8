/*
 * Splits a command line by msiexec's rules, builds the installer's own line from what follows the
 * program, and works out where the run log goes. NextArgument scans one argument per call,
 * NextArgumentWithLogRole adds a memory of the argument before it, and LogFilePathFromOptions
 * walks the whole line with them. The caller keeps the offset and the role: a walk starts at 0
 * with NotForTheLog and hands the same variables back on each call.
 */
#include "command_line.h"

#include "../log/run_log.h"
#include "../platform/installer.h"
#include "../platform/text.h"
#include "paths.h"

namespace {

bool IsBlank(wchar_t character) { return character == L' ' || character == L'\t'; }

// \\.\NUL and its like: msiexec's log goes nowhere the run log could follow.
bool IsDevicePath(const std::wstring& path) {
  return path.size() >= 4 && path[0] == L'\\' && path[1] == L'\\' && path[2] == L'.' &&
         path[3] == L'\\';
}

// A log switch of the installer.
bool IsLogOption(const std::wstring& argument) {
  return argument.size() >= 2 && (argument[0] == L'/' || argument[0] == L'-') &&
         (argument[1] == L'L' || argument[1] == L'l');
}

}  // namespace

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

std::wstring BuildInstallerParameters(const std::wstring& arguments) {
  if (arguments.empty()) return InstallerProgramName;
  return std::wstring(InstallerProgramName) + L' ' + arguments;
}

bool NextArgument(const std::wstring& arguments, size_t& at, std::wstring& argument) {
  while (at < arguments.size() && IsBlank(arguments[at])) ++at;
  if (at == arguments.size()) return false;
  argument.clear();
  // Stops on the blank after the argument, where the next call resumes. Quotes may open mid-word:
  // a"b c"d gives ab cd. An unclosed one takes the rest of the line.
  for (bool quoted = false; at < arguments.size() && (quoted || !IsBlank(arguments[at])); ++at) {
    if (arguments[at] == L'"')
      quoted = !quoted;
    else
      argument += arguments[at];
  }
  return true;
}

bool NextArgumentWithLogRole(const std::wstring& arguments, size_t& at, std::wstring& argument,
                             LogRole& role) {
  const bool afterLogSwitch = role == LogSwitch;
  if (!NextArgument(arguments, at, argument)) return false;
  // The switch test comes first: in /l /lv a.log, /lv is a switch again and a.log the file name.
  role = IsLogOption(argument) ? LogSwitch : afterLogSwitch ? LogSwitchFileName : NotForTheLog;
  return true;
}

std::wstring LogFilePathFromOptions(const std::wstring& arguments) {
  bool logOptionSeen = false;
  size_t pathAt = 0;  // where the path after the last log option begins; 0: none follows it
  std::wstring argument;
  LogRole role = NotForTheLog;
  for (size_t at = 0, start = 0; NextArgumentWithLogRole(arguments, at, argument, role);
       start = at) {
    if (role == LogSwitch) {
      logOptionSeen = true;
      pathAt = 0;
    } else if (role == LogSwitchFileName) {
      // Never 0, as a log switch has to come before a file name.
      pathAt = start;
      // An empty path leaves the run log in TEMP, as if there were no log option.
      logOptionSeen = !argument.empty();
    }
  }
  if (!logOptionSeen) return L"";
  if (pathAt == 0) return LogFileName;
  NextArgument(arguments, pathAt, argument);
  const std::wstring fullPath = FullPathOf(argument);
  // Tested on the full path, since Windows resolves a plain NUL to \\.\NUL.
  if (fullPath.empty() || IsDevicePath(fullPath)) return L"";
  // LogFileName brings the backslash that DirectoryOf cuts off.
  return DirectoryOf(fullPath) + LogFileName;
}

std::wstring RunLogFilePath(const std::wstring& arguments) {
  const std::wstring fromOptions = LogFilePathFromOptions(arguments);
  return fromOptions.empty() ? DefaultLogFilePath() : fromOptions;
}
