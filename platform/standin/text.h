#pragma once
#include "types.h"

inline constexpr UINT CP_ACP = 0;

// Only CP_ACP, no flags, no default character of the caller's.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength,
                        LPSTR multiByte, int multiByteSize, LPCSTR defaultCharacter,
                        LPBOOL usedDefaultCharacter);
// Only CP_ACP, no flags: the ANSI code page's text in UTF-16.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteLength,
                        LPWSTR wide, int wideSize);
// The host's environment, its UTF-8 taken to UTF-16.
wchar_t* _wgetenv(const wchar_t* name);
