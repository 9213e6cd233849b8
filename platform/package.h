#pragma once
// Installer packages, read only: MsiOpenDatabaseW, MsiDatabaseOpenViewW, MsiViewExecute,
// MsiViewFetch, MsiRecordGetStringW, MsiCloseHandle, taken from msi.dll at run time
// (LoadLibraryExW from the system directory, found with GetSystemDirectoryW where the loader
// lacks the search flag; GetProcAddress, FreeLibrary). For the tool alone,
// and on Windows alone: the native build has no packages to read.
#include "types.h"
#ifdef _WIN32
#include <msi.h>
#include <msiquery.h>
#else
#error "installer packages are read on Windows only"
#endif
