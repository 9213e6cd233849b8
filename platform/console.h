#pragma once
// Console window: GetConsoleWindow, ShowWindow.
#include "types.h"
#ifndef _WIN32
#include "standin/console.h"
#endif
