#pragma once
// Clock: GetLocalTime.
#include "types.h"
#ifndef _WIN32
#include "standin/clock.h"
#endif
