#pragma once
#include <cstddef>
#include <string>

// The command line is read as msiexec reads it. Its program part runs from the start of the
// line to the first blank or tab outside double quotes, each double quote in it opening or
// closing them; the blanks and tabs after it are skipped, and the rest is msiexec's.
std::wstring ArgumentsAfterProgram(const std::wstring& commandLine);

// "msiexec.exe", and when the program's own command line holds anything after the program
// part, one space and that rest unchanged: msiexec parses its command line by its own rules,
// not the C runtime's, so re-quoting the split arguments would change what it reads.
std::wstring BuildInstallerParameters(const std::wstring& arguments);

// The next of the arguments as msiexec splits them, read from `at` on: they are separated
// by blanks and tabs outside double quotes, each double quote opens or closes them and is
// dropped, a backslash is an ordinary character, and two double quotes alone make an empty
// argument. False when none is left.
bool NextArgument(const std::wstring& arguments, size_t& at, std::wstring& argument);

// What an argument is to msiexec's log: a log switch ("/l", "/L", "-l" or "-L" at its start),
// the file name after one (the next argument, unless it is a log switch itself), or neither.
enum LogRole { NotForTheLog, LogSwitch, LogSwitchFileName };

// NextArgument, and the argument's LogRole. `role` holds the previous argument's role on the
// way in: NotForTheLog before the first.
bool NextArgumentWithLogRole(const std::wstring& arguments, size_t& at, std::wstring& argument,
                             LogRole& role);

// The run log in the folder of the path after the last log option ("/l", "/L", "-l" or "-L"
// at the start of an argument), made full as msiexec makes its own log's; the empty text
// (the log stays in TEMP) when there is no log option, or its path is empty, does not
// resolve or names a device. A log option with nothing after it gives \Quillmore.log, the
// root of the current drive.
std::wstring LogFilePathFromOptions(const std::wstring& arguments);

// The run log's path: LogFilePathFromOptions, else Quillmore.log in the folder TEMP names.
std::wstring RunLogFilePath(const std::wstring& arguments);
