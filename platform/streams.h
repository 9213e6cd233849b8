#pragma once
// The C runtime's standard streams in binary mode (_setmode, _fileno): the tool writes its
// own CR LF line ends. For the tool's entry point, which is built on Windows alone.
#include "types.h"
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#else
#error "the tool's entry point is built on Windows only"
#endif
