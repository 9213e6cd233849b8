#pragma once
#include <string>

#include "../platform/clock.h"

// Full path of the run log; every line goes to the file it names at the time of writing.
extern std::wstring LogFilePath;
// The run log's name, to follow a directory.
inline constexpr wchar_t LogFileName[] = L"\\Quillmore.log";

// "[dd.mm.yyyy at h:mm:ss] " for the given local time.
std::string TimeStampOf(const SYSTEMTIME& time);

// Appends one time-stamped line; `message` is text in the ANSI code page already (see
// AnsiTextOf). Ends the process with exit code 1 when the file cannot be opened, since the
// program has no other place to report anything.
void WriteLogLine(const std::wstring& path, const std::string& message);

// Closes the lock that the run log's lines are appended under, kept open from line to line;
// for the end of a run.
void CloseLogLock();

// The name of the mutex that serialises the appends of all runs to the log at `path`.
std::wstring LogLockNameOf(const std::wstring& path);
