#pragma once
// The system's random source: RtlGenRandom, which advapi32 exports as SystemFunction036
// (from Windows XP on; no further DLL to load).
#include "types.h"
#ifdef _WIN32
#include <ntsecapi.h>
#else
#include "standin/random.h"
#endif
