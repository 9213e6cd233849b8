#pragma once
// Files: existence and kind (GetFileAttributesW), full paths (GetFullPathNameW), the
// description file opened by the C runtime (_wfopen), the run log appended to (CreateFileW,
// WriteFile), identified (GetFileInformationByHandle) and checked (GetFileInformationByHandleEx,
// IsReparseTagNameSurrogate), its volume's access lists (GetVolumeInformationByHandleW) and
// drive (GetDriveTypeW); the ANSI code page's multibyte character search (_mbschr, _mbsrchr).
#include "types.h"
#ifdef _WIN32
#include <mbstring.h>
#include <stdio.h>
#else
#include "standin/file.h"
#endif
