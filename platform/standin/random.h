#pragma once
#include "types.h"

using ULONG = unsigned long;

// Bytes a test queued (SetRandomValues), then a fixed sequence of its own.
BOOLEAN RtlGenRandom(void* buffer, ULONG length);
