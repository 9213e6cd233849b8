#include "log_file.h"

#include "../platform/bitness.h"
#include "../platform/file.h"
#include "../platform/process.h"
#include "../platform/security.h"

namespace {

constexpr wchar_t SystemSid[] = L"S-1-5-18";
constexpr wchar_t AdministratorsSid[] = L"S-1-5-32-544";

// A SID as text; empty when it cannot be converted.
std::wstring TextOf(PSID sid) {
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return L"";
  std::wstring converted = text;
  LocalFree(text);
  return converted;
}

// The SID of the token's user as text; empty when it cannot be read.
std::wstring UserSidOf(HANDLE token) {
  // Room for the largest SID (68 bytes) after the structure, and to spare.
  union {
    TOKEN_USER user;
    BYTE bytes[sizeof(TOKEN_USER) + 256];
  } buffer;
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenUser, &buffer, sizeof buffer, &size)) return L"";
  return TextOf(buffer.user.User.Sid);
}

// Writing to a file of another account's would hand it every later run's command line.
bool OwnedByTrustedAccount(HANDLE file, const LogAccount& account) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                      nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  const std::wstring sid = TextOf(owner);
  LocalFree(descriptor);
  return !sid.empty() && (sid == account.sid || sid == SystemSid || sid == AdministratorsSid);
}

// The security descriptor, in text form, of a log file that a guarded run creates: full
// control for SYSTEM, Administrators and the running account, protected, so nothing is
// inherited from the folder, whoever may read that.
std::wstring NewLogSecurity(const LogAccount& account) {
  std::wstring text = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)";
  if (account.sid != SystemSid) text.append(L"(A;;FA;;;").append(account.sid).append(L")");
  return text;
}

}  // namespace

bool FindLogAccount(LogAccount& account) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const bool elevationRead =
      GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) != FALSE;
  account.sid = UserSidOf(token);
  CloseHandle(token);
  // An elevated token is an administrator's with UAC, or any administrator's without it.
  account.guarded = elevation.TokenIsElevated != 0 || account.sid == SystemSid;
  return elevationRead && !account.sid.empty();
}

HANDLE OpenLogFile(const std::wstring& path, const LogAccount& account) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
  if (account.guarded &&
      !ConvertStringSecurityDescriptorToSecurityDescriptorW(
          NewLogSecurity(account).c_str(), SDDL_REVISION_1, &attributes.lpSecurityDescriptor,
          nullptr))
    return INVALID_HANDLE_VALUE;
  // A guarded run opens a link at the log's name itself, not what it points to, and checks
  // the handle it got: nothing can be swapped in between the check and the writing.
  const HANDLE file = CreateFileW(
      path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | (account.guarded ? READ_CONTROL : 0),
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      account.guarded ? &attributes : nullptr, OPEN_ALWAYS,
      FILE_ATTRIBUTE_NORMAL | (account.guarded ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
  if (attributes.lpSecurityDescriptor != nullptr) LocalFree(attributes.lpSecurityDescriptor);
  if (file == INVALID_HANDLE_VALUE || !account.guarded) return file;

  // Not GetFileInformationByHandle, which asks for the volume as well: under Wine that costs
  // a millisecond a line.
  FILE_STANDARD_INFO standard{};
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) &&
      GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) &&
      standard.NumberOfLinks == 1 && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
      OwnedByTrustedAccount(file, account))
    return file;
  CloseHandle(file);
  return INVALID_HANDLE_VALUE;
}

LogFileIdentity IdentityOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file, &information)) return LogFileIdentity{};
  return {true, information.dwVolumeSerialNumber, information.nFileIndexHigh,
          information.nFileIndexLow};
}
