#pragma once
// System bitness: IsWow64Process, looked up at run time, and whether this process is 64-bit.
#include "types.h"
#ifdef _WIN32
using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);
// A 64-bit process only runs on 64-bit Windows, where IsWow64Process answers false for it.
inline constexpr bool ProcessIs64Bit = sizeof(void*) == 8;
#else
#include "standin/bitness.h"
#endif
