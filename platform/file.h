#pragma once
// Files: existence and kind (GetFileAttributesW), full paths (GetFullPathNameW), the
// description file opened by the C runtime (_wfopen, whose failure leaves the system's error
// code for GetLastError), the run log made (CreateFileW), opened where it exists without
// waiting on another's oplock (NtCreateFile with FILE_COMPLETE_IF_OPLOCKED, its path as
// CreateFileW converts one, RtlDosPathNameToNtPathName_U and RtlFreeUnicodeString, its status
// as an error, RtlNtStatusToDosError: all of ntdll), appended to (WriteFile) under a byte-range
// lock (LockFileEx, UnlockFileEx), checked (GetFileInformationByHandleEx,
// IsReparseTagNameSurrogate) and identified (GetFileInformationByHandle), its volume's access
// lists (GetVolumeInformationByHandleW) and drive (GetDriveTypeW); the ANSI code page's
// multibyte character search (_mbschr, _mbsrchr).
#include "types.h"
#ifdef _WIN32
#include <mbstring.h>
#include <stdio.h>
#include <winternl.h>
#ifndef STATUS_OPLOCK_BREAK_IN_PROGRESS
#define STATUS_OPLOCK_BREAK_IN_PROGRESS ((NTSTATUS)0x00000108L)
#endif
#else
#include "standin/file.h"
#endif
