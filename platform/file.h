#pragma once
// Files: existence and kind (GetFileAttributesW), full paths (GetFullPathNameW), the
// description file opened by the C runtime (_wfopen, whose failure leaves the system's error
// code for GetLastError), the run log appended to (CreateFileW, WriteFile) under a byte-range
// lock (LockFileEx, UnlockFileEx), checked (GetFileInformationByHandleEx,
// IsReparseTagNameSurrogate) and identified (GetFileInformationByHandle), its volume's access
// lists (GetVolumeInformationByHandleW) and drive (GetDriveTypeW); the ANSI code page's
// multibyte character search (_mbschr, _mbsrchr).
#include "types.h"
#ifdef _WIN32
#include <mbstring.h>
#include <stdio.h>
#else
#include "standin/file.h"
#endif
