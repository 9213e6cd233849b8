#pragma once
#include <string>

#include "../platform/clock.h"

// Full path of the run log; every line goes to the file it names at the time of writing.
extern std::string LogFilePath;

// "[dd.mm.yyyy at h:mm:ss] " for the given local time.
std::string TimeStampOf(const SYSTEMTIME& time);

// Appends one time-stamped line; ends the process with exit code 1 when the file cannot be
// opened, since the program has no other place to report anything.
void WriteLogLine(std::string path, std::string message);
