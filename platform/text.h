#pragma once
// Text: the ANSI code page's conversions (WideCharToMultiByte, MultiByteToWideChar, with
// CP_ACP) and the C runtime's wide environment lookup (_wgetenv).
#include "types.h"
#ifdef _WIN32
#include <stdlib.h>
#else
#include "standin/text.h"
#endif
