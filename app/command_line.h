#pragma once
#include <string>

// What follows the program part of the command line, exactly as written: the program part
// ends at the next double quote when the line begins with one (an unclosed quote takes the
// whole line), otherwise at the first blank or tab; the blanks and tabs after it are skipped.
std::wstring ArgumentsAfterProgram(const std::wstring& commandLine);

// "msiexec.exe", and when the program's own command line holds anything after the program
// part, one space and that rest unchanged: msiexec parses its command line by its own rules,
// not the C runtime's, so re-quoting the split arguments would change what it reads.
std::wstring BuildInstallerParameters(const std::wstring& commandLine);

// The run log in the folder of the path after the last log option, or the empty text when
// there is none. A path that is not absolute is resolved against the current directory, as
// msiexec resolves its own log's.
std::wstring LogFilePathFromOptions(int argc, wchar_t** argv);

// A log switch of the installer: "/L" or "/l" at the start of the argument.
bool IsLogOption(const std::wstring& argument);
