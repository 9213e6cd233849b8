#pragma once
#include <string>

#include "../platform/clock.h"
#include "log_file.h"

// Full path of the run log; every line goes to the file it names at the time of writing.
extern std::wstring LogFilePath;
// The run log's name, to follow a directory.
inline constexpr wchar_t LogFileName[] = L"\\Quillmore.log";

// "[dd.mm.yyyy at h:mm:ss] " for the given local time.
std::string TimeStampOf(const SYSTEMTIME& time);

// Appends one time-stamped line; `message` is text in the ANSI code page already (see
// AnsiTextOf). Ends the process with exit code 1 when the file cannot be opened, or must not
// be written (see OpenLogFile), since the program has no other place to report anything.
void WriteLogLine(const std::wstring& path, const std::string& message);

// From now on a line that cannot be written is skipped instead of ending the run: once the
// installer's process exists, its exit code is the run's.
void SkipUnwritableLogLines();

// Forgets what the run knows of its log from line to line: who runs, the file, its lock. The
// process does so by itself on every way out; tests, between runs.
void CloseRunLog();

// The name of the mutex that serialises the appends of all runs to that file.
std::wstring LogLockNameOf(const LogFileIdentity& identity);
