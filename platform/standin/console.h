#pragma once
#include "types.h"

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWDEFAULT = 10;

HWND GetConsoleWindow();
BOOL ShowWindow(HWND window, int command);
