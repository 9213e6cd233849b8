/*
 * Declares the registry calls and the constants they use, with an HKEY being a pointer to a
 * StandInKey. A caller starts from one of the two hive roots, opens a key below it, reads values
 * by index or by name and then closes the key. Each call returns its error code directly, with
 * ERROR_SUCCESS for success, and does not set the last error.
 */
#pragma once
#include "types.h"

struct StandInKey;
using HKEY = StandInKey*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

extern const HKEY HKEY_CLASSES_ROOT;
extern const HKEY HKEY_LOCAL_MACHINE;

inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
/* Returned when a key is read through a handle that is still open after the key was deleted. */
inline constexpr LONG ERROR_KEY_DELETED = 1018;

LONG RegOpenKeyExA(HKEY parent, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD dataSize);
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize);
LONG RegCloseKey(HKEY key);
