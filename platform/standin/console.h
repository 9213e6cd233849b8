/*
 * Declares the console calls whose count of attached processes tests choose.
 */
#pragma once
#include "types.h"

DWORD GetConsoleProcessList(LPDWORD processIds, DWORD count);
BOOL FreeConsole();
