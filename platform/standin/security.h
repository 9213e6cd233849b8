#pragma once
// A SID of the stand-in is its text form, zero-terminated UTF-16, wherever Windows keeps the
// binary one.
#include "file.h"
#include "types.h"

using PSID = void*;
using PSECURITY_DESCRIPTOR = void*;
using HLOCAL = void*;
using PACL = void*;
using PHANDLE = HANDLE*;
using PULONG = unsigned long*;
using SECURITY_INFORMATION = DWORD;

enum TOKEN_INFORMATION_CLASS { TokenUser = 1, TokenElevation = 20 };
enum SE_OBJECT_TYPE { SE_FILE_OBJECT = 1 };

struct SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
};
struct TOKEN_USER {
  SID_AND_ATTRIBUTES User;
};
struct TOKEN_ELEVATION {
  DWORD TokenIsElevated;
};

inline constexpr DWORD TOKEN_QUERY = 0x0008;
inline constexpr SECURITY_INFORMATION OWNER_SECURITY_INFORMATION = 0x1;
inline constexpr DWORD SDDL_REVISION_1 = 1;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

// Only the current process's token, for querying.
BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token);
// Only TokenUser and TokenElevation.
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, void* information,
                         DWORD size, LPDWORD needed);
BOOL ConvertSidToStringSidW(PSID sid, LPWSTR* text);
// Only a file's owner.
DWORD GetSecurityInfo(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION wanted,
                      PSID* owner, PSID* group, PACL* dacl, PACL* sacl,
                      PSECURITY_DESCRIPTOR* descriptor);
// Only a DACL ("D:..."); the descriptor keeps the text as it was given.
BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR text, DWORD revision,
                                                          PSECURITY_DESCRIPTOR* descriptor,
                                                          PULONG size);
HLOCAL LocalFree(HLOCAL memory);
