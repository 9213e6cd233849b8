#pragma once
#include <string>

#include "../platform/clock.h"
#include "log_file.h"

// Full path of the run log, as the run was given it.
extern std::wstring LogFilePath;
// The run log's name, to follow a directory.
inline constexpr wchar_t LogFileName[] = L"\\Quillmore.log";

// "[dd.mm.yyyy at h:mm:ss] " for the given local time.
std::string TimeStampOf(const SYSTEMTIME& time);

// Appends one time-stamped line; `message` is text in the ANSI code page already (see
// AnsiTextOf). The run's first line opens the file at `path`, and every later line for that
// path is written through that handle until CloseRunLog. When a guarded run may not use the
// file at the path (see OpenLogFile), the lines go to a new file beside it, which first tells
// why. Ends the process with exit code 1 when the file cannot be opened, nor that new one
// made, or a line cannot be written, since the program has no other place to report anything.
void WriteLogLine(const std::wstring& path, const std::string& message);

// From now on a line that cannot be written is skipped instead of ending the run: once the
// installer's process exists, its exit code is the run's.
void SkipUnwritableLogLines();

// Closes the run's log file and its lock: the run has ended. The process does so by itself on
// every way out, also from within a line; tests, between runs.
void CloseRunLog();

// Closes the run log when the scope of a run is left, on whichever way out.
struct RunLogCloser {
  RunLogCloser() = default;
  RunLogCloser(const RunLogCloser&) = delete;
  RunLogCloser& operator=(const RunLogCloser&) = delete;
  ~RunLogCloser() { CloseRunLog(); }
};

// The name of the mutex that serialises the appends of all runs to that file.
std::wstring LogLockNameOf(const LogFileIdentity& identity);
