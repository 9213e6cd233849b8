#pragma once
// Processes: CreateProcessW and its wait, exit code and handles; this process's ID
// (GetCurrentProcessId); the running module's
// file name; the system directory; this process's own command line (GetCommandLineW, called
// by the Windows entry point alone); where the process loads DLLs from
// (SetDefaultDllDirectories, looked up with GetModuleHandleA and GetProcAddress, on Windows
// alone).
#include "types.h"
#ifndef _WIN32
#include "standin/process.h"
#endif
