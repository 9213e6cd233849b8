#pragma once
// Basic Windows types for the native build's stand-in, as the program uses them.
#include <cstdint>

using BYTE = std::uint8_t;
using BOOLEAN = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using ULONGLONG = std::uint64_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using BOOL = int;
using PBOOL = BOOL*;
using LPDWORD = DWORD*;
using LPBYTE = BYTE*;
using LPSTR = char*;
using LPCSTR = const char*;
// One UTF-16 code unit in each wchar_t, as on Windows, whatever the host's wchar_t holds.
using WCHAR = wchar_t;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPBOOL = BOOL*;
using LPCVOID = const void*;
using HANDLE = void*;
using HMODULE = void*;
using HWND = void*;

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;

#define WINAPI
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
