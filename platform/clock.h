#pragma once
// Clock: the local time (GetLocalTime) and the milliseconds since start-up (GetTickCount64).
#include "types.h"
#ifndef _WIN32
#include "standin/clock.h"
#endif
