#pragma once
// Named mutexes shared between processes: CreateMutexW, WaitForSingleObject, ReleaseMutex,
// CloseHandle.
#include "process.h"
#ifndef _WIN32
#include "standin/sync.h"
#endif
