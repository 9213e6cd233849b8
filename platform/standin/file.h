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
inline constexpr DWORD FILE_APPEND_DATA = 0x0004;
inline constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080;
inline constexpr DWORD READ_CONTROL = 0x00020000;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD FILE_PERSISTENT_ACLS = 0x8;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;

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
using ULONGLONG = std::uint64_t;
enum FILE_INFO_BY_HANDLE_CLASS { FileAttributeTagInfo = 9, FileIdInfo = 18 };
struct FILE_ATTRIBUTE_TAG_INFO {
  DWORD FileAttributes;
  DWORD ReparseTag;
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
// Only the run log: a shared file opened to append, maybe also to read its attributes and
// its owner (READ_CONTROL); OPEN_ALWAYS, CREATE_NEW or OPEN_EXISTING, maybe with a security
// descriptor for a file it creates; FILE_FLAG_OPEN_REPARSE_POINT opens a host symbolic link
// itself, not unwritable, and a file with a reparse tag set by a test without its filter, so
// that writes to it fail. Folders, and links to them, are not opened.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode,
                   SECURITY_ATTRIBUTES* securityAttributes, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
// The attributes (a host symbolic link's as a reparse point's), the link count, and the volume
// serial number and file index from the host's device and inode numbers.
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information);
// Only the attributes and reparse tag (FileAttributeTagInfo) and the identity (FileIdInfo:
// the host's device and inode numbers).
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

unsigned char* _mbschr(const unsigned char* text, unsigned int character);
unsigned char* _mbsrchr(const unsigned char* text, unsigned int character);
