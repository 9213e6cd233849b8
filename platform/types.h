#pragma once
// The platform's basic types: the real ones on Windows, our own stand-in elsewhere.
#ifdef _WIN32
#include <windows.h>
#else
#include "standin/types.h"
#endif
