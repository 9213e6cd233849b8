/*
 * Declares creating and releasing a named mutex, and the wait result for an abandoned one.
 */
#pragma once
#include "types.h"

inline constexpr DWORD WAIT_ABANDONED = 0x80;

HANDLE CreateMutexW(void* securityAttributes, BOOL initialOwner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);
