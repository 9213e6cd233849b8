#pragma once
// Console: GetConsoleProcessList, FreeConsole; for the tool's entry point, built on Windows
// alone, GetStdHandle, GetConsoleMode and WriteConsoleW.
#include "types.h"
#ifndef _WIN32
#include "standin/console.h"
#endif
