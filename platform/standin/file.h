#pragma once
#include <cstdint>
#include <cstdio>

#include "types.h"

inline constexpr LONG ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
inline constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000;
inline constexpr DWORD FILE_READ_DATA = 0x0001;
inline constexpr DWORD FILE_WRITE_DATA = 0x0002;
inline constexpr DWORD FILE_ADD_FILE = 0x0002;  // of a folder
inline constexpr DWORD FILE_APPEND_DATA = 0x0004;
inline constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080;
inline constexpr DWORD READ_CONTROL = 0x00020000;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD FILE_PERSISTENT_ACLS = 0x8;
inline constexpr DWORD LOCKFILE_FAIL_IMMEDIATELY = 0x1;
inline constexpr DWORD LOCKFILE_EXCLUSIVE_LOCK = 0x2;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_LOCK_VIOLATION = 33;
inline constexpr DWORD ERROR_NOT_LOCKED = 158;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;

// The native side of opening a file (ntdll).
using ULONG = unsigned long;
using USHORT = std::uint16_t;
using NTSTATUS = std::int32_t;
inline constexpr bool NT_SUCCESS(NTSTATUS status) { return status >= 0; }
inline constexpr NTSTATUS STATUS_OPLOCK_BREAK_IN_PROGRESS = 0x00000108;
inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr ULONG OBJ_CASE_INSENSITIVE = 0x40;
inline constexpr ULONG FILE_OPEN = 1;
inline constexpr ULONG FILE_SYNCHRONOUS_IO_NONALERT = 0x20;
inline constexpr ULONG FILE_NON_DIRECTORY_FILE = 0x40;
inline constexpr ULONG FILE_COMPLETE_IF_OPLOCKED = 0x100;
inline constexpr ULONG FILE_OPEN_REPARSE_POINT = 0x00200000;
struct UNICODE_STRING {
  USHORT Length;  // in bytes
  USHORT MaximumLength;
  wchar_t* Buffer;
};
struct OBJECT_ATTRIBUTES {
  ULONG Length;
  HANDLE RootDirectory;
  UNICODE_STRING* ObjectName;
  ULONG Attributes;
  void* SecurityDescriptor;
  void* SecurityQualityOfService;
};
struct IO_STATUS_BLOCK {
  NTSTATUS Status;
  std::uintptr_t Information;
};
inline void InitializeObjectAttributes(OBJECT_ATTRIBUTES* attributes, UNICODE_STRING* name,
                                       ULONG flags, HANDLE root, void* security) {
  *attributes = OBJECT_ATTRIBUTES{sizeof(OBJECT_ATTRIBUTES), root, name, flags, security, nullptr};
}

// Symbolic links, junctions and mount points: reparse points that redirect a name.
inline constexpr bool IsReparseTagNameSurrogate(DWORD tag) { return (tag & 0x20000000) != 0; }
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  void* lpSecurityDescriptor;
  BOOL bInheritHandle;
};
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
enum FILE_INFO_BY_HANDLE_CLASS { FileStandardInfo = 1, FileAttributeTagInfo = 9, FileIdInfo = 18 };
struct FILE_ATTRIBUTE_TAG_INFO {
  DWORD FileAttributes;
  DWORD ReparseTag;
};
struct LARGE_INTEGER {
  std::int64_t QuadPart;
};
struct FILE_STANDARD_INFO {
  LARGE_INTEGER AllocationSize;
  LARGE_INTEGER EndOfFile;
  DWORD NumberOfLinks;
  BOOLEAN DeletePending;
  BOOLEAN Directory;
};
struct OVERLAPPED {
  std::uintptr_t Internal;
  std::uintptr_t InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};
struct FILE_ID_128 {
  BYTE Identifier[16];
};
struct FILE_ID_INFO {
  ULONGLONG VolumeSerialNumber;
  FILE_ID_128 FileId;
};
struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime, ftLastAccessTime, ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh, nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh, nFileIndexLow;
};

// A host symbolic link's own attributes, as Windows gives a reparse point's.
DWORD GetFileAttributesW(LPCWSTR path);
// Against the current directory that a test set; without a file-part pointer.
DWORD GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer, LPWSTR* filePart);
// Only the binary read mode "rb".
std::FILE* _wfopen(const wchar_t* path, const wchar_t* mode);
// Only the run log: a shared file opened to append, maybe also to read (FILE_READ_DATA, never
// FILE_WRITE_DATA), its attributes and its owner (READ_CONTROL); CREATE_NEW, maybe with a
// security descriptor for the file it creates, or OPEN_EXISTING, for tests alone (the program
// opens an existing file with NtCreateFile) and never of an oplocked file, which would wait. Without
// FILE_FLAG_OPEN_REPARSE_POINT a host symbolic link is followed, as Windows does, also to a
// missing target, which a create then makes. With it, a link is opened itself, unwritable
// (and a create there fails with ERROR_FILE_EXISTS), and a file with a reparse tag set by a
// test without its filter, so that writes to it fail. Folders, and links to them, are not
// opened; a missing folder is ERROR_PATH_NOT_FOUND, one that refuses FILE_ADD_FILE takes no new
// file.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode,
                   SECURITY_ATTRIBUTES* securityAttributes, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
// A host path needs no conversion: the name is "\\??\\" and the path, in a buffer that
// RtlFreeUnicodeString frees. No file-part pointer, no relative name.
BOOL RtlDosPathNameToNtPathName_U(LPCWSTR dosPath, UNICODE_STRING* ntPath, LPCWSTR* filePart,
                                  void* relativeName);
void RtlFreeUnicodeString(UNICODE_STRING* text);
// Only the statuses the stand-in's calls give, and those tests inject; any other aborts.
ULONG RtlNtStatusToDosError(NTSTATUS status);
// Only an existing file opened as CreateFileW's OPEN_EXISTING opens it, for the same access,
// sharing and links (FILE_OPEN_REPARSE_POINT for FILE_FLAG_OPEN_REPARSE_POINT), named by
// RtlDosPathNameToNtPathName_U. A file on which another process holds an oplock (HoldOplock)
// is opened only with FILE_COMPLETE_IF_OPLOCKED, and then with
// STATUS_OPLOCK_BREAK_IN_PROGRESS; without it Windows would wait until the holder lets go of
// the oplock, so the stand-in aborts.
NTSTATUS NtCreateFile(HANDLE* file, DWORD access, OBJECT_ATTRIBUTES* attributes,
                      IO_STATUS_BLOCK* status, LARGE_INTEGER* allocationSize,
                      ULONG fileAttributes, ULONG shareAccess, ULONG disposition,
                      ULONG options, void* extendedAttributes, ULONG extendedAttributesLength);
// The attributes (a host symbolic link's as a reparse point's), the link count, and the volume
// serial number and file index from the host's device and inode numbers.
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information);
// Only the attributes and reparse tag (FileAttributeTagInfo), the link count and kind
// (FileStandardInfo), and the identity (FileIdInfo: the host's device and inode numbers).
BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* information,
                                  DWORD size);
// Only the file system's flags.
BOOL GetVolumeInformationByHandleW(HANDLE file, LPWSTR volumeName, DWORD volumeNameSize,
                                   LPDWORD serialNumber, LPDWORD maximumComponentLength,
                                   LPDWORD fileSystemFlags, LPWSTR fileSystemName,
                                   DWORD fileSystemNameSize);
// A drive's root ("C:\\"), or null for the current directory's drive.
UINT GetDriveTypeW(LPCWSTR root);
BOOL WriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, void* overlapped);
// Byte ranges of files locked between the handles of this process, as Windows keeps them:
// only exclusive locks that fail at once (nothing here may wait), on a handle with read or
// write data access; a lock overlapping another, the same handle's included, fails with
// ERROR_LOCK_VIOLATION; closing a handle releases its locks.
BOOL LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD lengthLow, DWORD lengthHigh,
                OVERLAPPED* overlapped);
// Only a range locked by this handle, exactly; any other fails with ERROR_NOT_LOCKED.
BOOL UnlockFileEx(HANDLE file, DWORD reserved, DWORD lengthLow, DWORD lengthHigh,
                  OVERLAPPED* overlapped);

unsigned char* _mbschr(const unsigned char* text, unsigned int character);
unsigned char* _mbsrchr(const unsigned char* text, unsigned int character);
