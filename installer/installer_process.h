#pragma once
#include <string>

#include "../platform/types.h"

// Runs the command line with the system's msiexec.exe, logs its process ID, waits for its end
// and returns its exit code; 1603 when it cannot be started or its exit code cannot be read.
DWORD RunInstaller(const std::wstring& commandLine);
