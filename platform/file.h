#pragma once
// File existence (PathFileExistsA) and the ANSI code page's multibyte character search.
#include "types.h"
#ifdef _WIN32
#include <mbstring.h>
#include <shlwapi.h>
#else
#include "standin/file.h"
#endif
