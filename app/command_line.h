#pragma once
#include <string>

// "msiexec.exe" followed by every argument after the program path, each after one space and
// in double quotes when it holds a space. A log option moves LogFilePath beside the path in
// the argument after it; the last one wins.
std::wstring BuildInstallerParameters(int argc, wchar_t** argv);

// A log switch of the installer: "/L" or "/l" at the start of the argument.
bool IsLogOption(const std::wstring& argument);
