#pragma once
#include "types.h"

using FARPROC = void (*)();
using IsWow64ProcessFunction = BOOL (*)(HANDLE, PBOOL);

// Set by tests; the native build stands for a 32-bit process unless told otherwise.
extern bool ProcessIs64Bit;

HMODULE GetModuleHandleA(LPCSTR moduleName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procedureName);
HANDLE GetCurrentProcess();
