#pragma once
// Console: GetConsoleProcessList, FreeConsole.
#include "types.h"
#ifndef _WIN32
#include "standin/console.h"
#endif
