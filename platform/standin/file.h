#pragma once
#include "types.h"

BOOL PathFileExistsA(LPCSTR path);
unsigned char* _mbschr(const unsigned char* text, unsigned int character);
unsigned char* _mbsrchr(const unsigned char* text, unsigned int character);
