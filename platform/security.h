#pragma once
// Accounts and access: the process token (OpenProcessToken, GetTokenInformation with TokenUser
// and TokenElevation), SIDs as text (ConvertSidToStringSidW), a file's owner (GetSecurityInfo),
// security descriptors from their text form (ConvertStringSecurityDescriptorToSecurityDescriptorW),
// and LocalFree for what those hand out.
#include "types.h"
#ifdef _WIN32
#include <aclapi.h>
#include <sddl.h>
#else
#include "standin/security.h"
#endif
