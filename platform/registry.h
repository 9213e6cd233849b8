#pragma once
// Registry, read only: RegOpenKeyExA, RegEnumValueA, RegQueryValueExA, RegCloseKey.
#include "types.h"
#ifndef _WIN32
#include "standin/registry.h"
#endif
