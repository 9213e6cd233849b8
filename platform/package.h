#pragma once
// Installer packages, read only: MsiOpenDatabaseW, MsiDatabaseOpenViewW, MsiViewExecute,
// MsiViewFetch, MsiRecordGetStringW, MsiCloseHandle. For the tool alone (Quillmore.exe does
// not link them), and on Windows alone: the native build has no packages to read.
#include "types.h"
#ifdef _WIN32
#include <msi.h>
#include <msiquery.h>
#else
#error "installer packages are read on Windows only"
#endif
