#pragma once
#include <string>

// check's "Warning:" lines for a command line that would surprise the administrator once it is
// deployed, CR LF line ends; the empty text when there is none. They change no exit code:
// - the run log's folder is missing on this machine: the file the run would write here instead;
// - a log switch's file name begins with / or - : msiexec takes it as the name, not an option;
// - the line is empty: msiexec shows its help window and waits, unseen under SYSTEM.
// `runLogPath` is where the line puts the run log (RunLogFilePath).
std::wstring CommandLineWarnings(const std::wstring& arguments, const std::wstring& runLogPath);
