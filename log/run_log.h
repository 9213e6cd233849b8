#pragma once
#include <initializer_list>
#include <string>

#include "../platform/clock.h"
#include "log_file.h"

// Full path of the run log, as the run was given it.
extern std::wstring LogFilePath;
// The run log's name, to follow a directory.
inline constexpr wchar_t LogFileName[] = L"\\Quillmore.log";

// Where the run log is when no log option moves it: in the folder that TEMP names, or at the
// root of the current drive when TEMP is unset or empty.
std::wstring DefaultLogFilePath();

// Where a run's lines go when no file can be made in the folder of the log at `path` (a
// missing folder, or one closed to the account): the default log; the empty text when `path`
// is the default log itself, so the run has no log and ends with exit code 1.
std::wstring FallbackLogFilePath(const std::wstring& path);

// "[dd.mm.yyyy at h:mm:ss] " for the given local time.
std::string TimeStampOf(const SYSTEMTIME& time);

// What a write does with the log's lock once its lines are in. Keep: the lines of the steps that
// follow within a few registry calls (the rest of a product's) take no lock of their own, since
// every lock taken and let go costs two system calls, under Wine two round trips to its server.
// A kept lock is let go by the next write that does not keep it, by LetGoOfLogLock, or when the
// log is closed; a run holding it keeps other runs' lines waiting meanwhile.
enum class LogLock { LetGo, Keep };

// Appends one time-stamped line; `message` is text in the ANSI code page already (see
// AnsiTextOf). The run's first line opens the file at `path`, and every later line for that
// path is written through that handle until CloseRunLog. Where the file at the path cannot be
// used (see OpenLogFile), the lines go to a new file beside it, and where none can be made
// there, to the default log (or a new file beside that); the file used first tells why. Each
// line is appended under a lock on a byte of the file, or without it where the lock cannot be
// had. Ends the process with exit code 1 when no file can be had, or a line cannot be written,
// since the program has no other place to report anything.
void WriteLogLine(const std::wstring& path, const std::string& message,
                  LogLock after = LogLock::LetGo);

// Appends the lines of one step, each stamped and ended as WriteLogLine does, in one write
// under one lock: a line of its own would repeat the write and the lock's system calls. Only
// for lines with nothing done between them, so that a step's lines are in the file before the
// next step runs.
void WriteLogLines(const std::wstring& path, std::initializer_list<std::string> messages,
                   LogLock after = LogLock::LetGo);

// Lets go of a lock that a write kept, where no line follows to do so.
void LetGoOfLogLock();

// From now on a line that cannot be written is skipped instead of ending the run: once the
// installer's process exists, its exit code is the run's.
void SkipUnwritableLogLines();

// Closes the run's log file: the run has ended. The process does so by itself on
// every way out, also from within a line; tests, between runs.
void CloseRunLog();

// Closes the run log when the scope of a run is left, on whichever way out.
struct RunLogCloser {
  RunLogCloser() = default;
  RunLogCloser(const RunLogCloser&) = delete;
  RunLogCloser& operator=(const RunLogCloser&) = delete;
  ~RunLogCloser() { CloseRunLog(); }
};
