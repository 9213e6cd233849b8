#include "log_file.h"

#include <cstring>
#include <string_view>

#include "../platform/bitness.h"
#include "../platform/process.h"
#include "../platform/security.h"
#include "../text/decimal.h"
#include "ansi_text.h"

namespace {

constexpr wchar_t SystemSid[] = L"S-1-5-18";
constexpr wchar_t AdministratorsSid[] = L"S-1-5-32-544";
constexpr DWORD SharedWithAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Every write lands at the file's end, as the handle may append but not write (no
// FILE_WRITE_DATA); Windows locks a byte range only through a handle that may read or write
// the data.
constexpr DWORD AppendAndLock = FILE_APPEND_DATA | FILE_READ_DATA;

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

// Adds why a file is refused to `refusal`; false, for the check to return.
bool Refuse(std::string& refusal, const char* text, std::string_view detail = {},
            const char* end = "") {
  refusal.append(text).append(detail).append(end);
  return false;
}

bool CannotBeOpened(std::string& refusal, DWORD error) {
  return Refuse(refusal, "it cannot be opened (error ", DecimalText(error), ")");
}

// Writing to a file of another account's would hand it every later run's command line.
bool OwnerTrusted(HANDLE file, const LogAccount& account, std::string& refusal) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                      nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return Refuse(refusal, "its owner cannot be read");
  const std::wstring sid = TextOf(owner);
  LocalFree(descriptor);
  if (sid.empty()) return Refuse(refusal, "its owner cannot be read");
  if (sid == account.sid || sid == SystemSid || sid == AdministratorsSid) return true;
  return Refuse(refusal, "it is owned by ", AnsiTextOf(sid));
}

// FAT and the like keep no owner: every account may write there anyway.
bool KeepsAccessLists(HANDLE file) {
  DWORD flags = 0;
  return !GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) ||
         (flags & FILE_PERSISTENT_ACLS) != 0;
}

bool IsSeparator(wchar_t unit) { return unit == L'\\' || unit == L'/'; }

// A UNC path, or a drive that the system maps to a share.
bool IsRemote(const std::wstring& path) {
  const wchar_t* rest = path.c_str();
  if (IsSeparator(rest[0]) && IsSeparator(rest[1])) {
    // "\\?\C:\..." and "\\.\C:\..." name a drive, "\\?\UNC\..." a share as "\\server\...".
    if ((rest[2] != L'?' && rest[2] != L'.') || !IsSeparator(rest[3])) return true;
    rest += 4;
    if (rest[0] == L'U' && rest[1] == L'N' && rest[2] == L'C' && IsSeparator(rest[3])) return true;
  }
  if (rest[0] == L'\0' || rest[1] != L':') return GetDriveTypeW(nullptr) == DRIVE_REMOTE;
  const wchar_t root[] = {rest[0], L':', L'\\', L'\0'};
  return GetDriveTypeW(root) == DRIVE_REMOTE;
}

// Which file a handle is open on: FileIdInfo from Windows 8 on, before that the volume's
// serial number and the file's index.
bool IdOf(HANDLE file, FILE_ID_INFO& id) {
  if (GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) return true;
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file, &information)) return false;
  id = FILE_ID_INFO{};
  id.VolumeSerialNumber = information.dwVolumeSerialNumber;
  std::memcpy(id.FileId.Identifier, &information.nFileIndexLow, sizeof(DWORD));
  std::memcpy(id.FileId.Identifier + sizeof(DWORD), &information.nFileIndexHigh, sizeof(DWORD));
  return true;
}

// An existing file opened as CreateFileW opens it, but without waiting on the break of an
// oplock that another process holds on it: an account that may create the log (a standard
// user in C:\Windows\Temp) could hold one and never let go, stopping the run. Such a file is
// refused; `options` may add FILE_OPEN_REPARSE_POINT. No file: why in `error`, or in
// `refusal`.
HANDLE OpenWithoutWaiting(const std::wstring& path, DWORD access, ULONG options, DWORD& error,
                          std::string& refusal) {
  UNICODE_STRING name{};
  if (!RtlDosPathNameToNtPathName_U(path.c_str(), &name, nullptr, nullptr)) {
    error = ERROR_PATH_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE file = INVALID_HANDLE_VALUE;
  const NTSTATUS status = NtCreateFile(
      &file, access | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &io, nullptr,
      FILE_ATTRIBUTE_NORMAL, SharedWithAll, FILE_OPEN,
      options | FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_COMPLETE_IF_OPLOCKED,
      nullptr, 0);
  RtlFreeUnicodeString(&name);
  // Opened, but the first write would wait on the break all the same.
  if (status == STATUS_OPLOCK_BREAK_IN_PROGRESS) {
    CloseHandle(file);
    Refuse(refusal, "it is held by another process");
    return INVALID_HANDLE_VALUE;
  }
  if (!NT_SUCCESS(status)) {
    error = RtlNtStatusToDosError(status);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// A guarded run's open: a link at the log's name is opened itself, not what it points to, and
// the handle got is checked, so nothing can be swapped in between the check and the writing.
HANDLE OpenItself(const std::wstring& path, DWORD access, DWORD& error, std::string& refusal) {
  return OpenWithoutWaiting(path, access, FILE_OPEN_REPARSE_POINT, error, refusal);
}

bool IsRemoteVolume(LogVolume& volume, const std::wstring& path) {
  if (!volume.remoteKnown) volume.remote = IsRemote(path);
  volume.remoteKnown = true;
  return volume.remote;
}

// Whether a guarded run may write to the file open at `file`; if not, why, in `refusal`. All
// it needs comes from the handle: the kind and reparse tag, the link count, the owner, and the
// volume's questions only when the owner is another account's. A file whose reparse point is
// no name surrogate (deduplicated, a cloud placeholder) is reopened without
// FILE_FLAG_OPEN_REPARSE_POINT, so that its file system filter serves the writes, and only
// there is it asked which file it is.
bool MayWrite(HANDLE& file, const std::wstring& path, DWORD access, const LogAccount& account,
              LogVolume& volume, std::string& refusal) {
  FILE_ATTRIBUTE_TAG_INFO kind{};
  if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &kind, sizeof kind))
    return CannotBeOpened(refusal, GetLastError());
  if ((kind.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Refuse(refusal, "it is a folder");
  const bool reparsePoint = (kind.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (reparsePoint && IsReparseTagNameSurrogate(kind.ReparseTag)) return Refuse(refusal, "it is a link");
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard))
    return CannotBeOpened(refusal, GetLastError());
  if (standard.NumberOfLinks != 1)
    return Refuse(refusal, "it has ", DecimalText(standard.NumberOfLinks), " links");
  if (reparsePoint) {
    FILE_ID_INFO checked{};
    FILE_ID_INFO reopened{};
    if (!IdOf(file, checked)) return CannotBeOpened(refusal, GetLastError());
    DWORD error = 0;
    const HANDLE served = OpenWithoutWaiting(path, access, 0, error, refusal);
    if (served == INVALID_HANDLE_VALUE) {
      if (refusal.empty()) CannotBeOpened(refusal, error);
      return false;
    }
    CloseHandle(file);
    file = served;
    if (!IdOf(file, reopened)) return CannotBeOpened(refusal, GetLastError());
    // Swapped for a link since the check, the name now leads elsewhere.
    if (reopened.VolumeSerialNumber != checked.VolumeSerialNumber ||
        std::memcmp(&reopened.FileId, &checked.FileId, sizeof checked.FileId) != 0)
      return Refuse(refusal, "it is a link");
  }
  // On a share the server's SYSTEM and Administrators are not this machine's, and its owner
  // of a file is the computer's account: the share's own permissions govern there. FAT and
  // the like keep no owner: every account may write there anyway.
  std::string foreignOwner;
  if (!OwnerTrusted(file, account, foreignOwner) && !IsRemoteVolume(volume, path) &&
      KeepsAccessLists(file))
    return Refuse(refusal, foreignOwner.c_str());
  return true;
}

// The security descriptor, in text form, of a log file that a guarded run creates: full
// control for SYSTEM, Administrators and the running account, protected, so nothing is
// inherited from the folder, whoever may read that.
std::wstring NewLogSecurity(const LogAccount& account) {
  std::wstring text = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)";
  if (account.sid != SystemSid) text.append(L"(A;;FA;;;").append(account.sid).append(L")");
  return text;
}

// Why the run could not open the file at `path`, into `refusal`: a folder, or a link to one,
// is not opened as a file at all.
void RefuseUnopened(const std::wstring& path, DWORD error, std::string& refusal) {
  const DWORD found = GetFileAttributesW(path.c_str());
  if (found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    Refuse(refusal, "it is a link");
  else if (found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY) != 0)
    Refuse(refusal, "it is a folder");
  else
    CannotBeOpened(refusal, error);
}

// A standard run's log found at `path`, reached through a link as ever. Where a folder grants
// appending alone (a drop folder), the file is opened so and written without the lock.
HANDLE OpenFollowing(const std::wstring& path, DWORD& error, std::string& refusal) {
  HANDLE file = OpenWithoutWaiting(path, AppendAndLock, 0, error, refusal);
  if (file == INVALID_HANDLE_VALUE && refusal.empty() && error == ERROR_ACCESS_DENIED)
    file = OpenWithoutWaiting(path, FILE_APPEND_DATA, 0, error, refusal);
  return file;
}

// A guarded run's log found at `path`, opened itself and checked; refused ones are closed.
HANDLE OpenChecked(const std::wstring& path, const LogAccount& account, LogVolume& volume,
                   DWORD& error, std::string& refusal) {
  DWORD access = AppendAndLock | FILE_READ_ATTRIBUTES | READ_CONTROL;
  HANDLE file = OpenItself(path, access, error, refusal);
  // A share may let an account append without reading the file or its security: no lock there.
  if (file == INVALID_HANDLE_VALUE && refusal.empty() && error == ERROR_ACCESS_DENIED &&
      IsRemoteVolume(volume, path)) {
    access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES;
    file = OpenItself(path, access, error, refusal);
  }
  if (file == INVALID_HANDLE_VALUE || MayWrite(file, path, access, account, volume, refusal))
    return file;
  CloseHandle(file);
  return INVALID_HANDLE_VALUE;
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

OpenedLog OpenLogFile(const std::wstring& path, const LogAccount& account, LogVolume& volume,
                      std::string& refusal) {
  // Twice at most: a log that another run makes between our two opens is opened as found.
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD error = 0;
    const HANDLE found = account.guarded ? OpenChecked(path, account, volume, error, refusal)
                                         : OpenFollowing(path, error, refusal);
    if (found != INVALID_HANDLE_VALUE) return {found};
    if (!refusal.empty()) return {};
    if (error != ERROR_FILE_NOT_FOUND) {
      RefuseUnopened(path, error, refusal);
      return {};
    }
    const OpenedLog created = CreateOwnLogFile(path, account, volume);
    if (created.file != INVALID_HANDLE_VALUE) return created;
    if (created.error != ERROR_FILE_EXISTS) {
      RefuseUnopened(path, created.error, refusal);
      return {};
    }
  }
  // Still taken after a second look: a link to nothing, which no create may follow.
  RefuseUnopened(path, ERROR_FILE_EXISTS, refusal);
  return {};
}

OpenedLog CreateOwnLogFile(const std::wstring& path, const LogAccount& account,
                           LogVolume& volume) {
  // A standard run's file is made as ever, with what the folder hands down. On a share the
  // server's SYSTEM and Administrators are not this machine's: no descriptor of its own there.
  const bool ownSecurity = account.guarded && !IsRemoteVolume(volume, path);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
  if (ownSecurity && !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                         NewLogSecurity(account).c_str(), SDDL_REVISION_1,
                         &attributes.lpSecurityDescriptor, nullptr))
    return {INVALID_HANDLE_VALUE, GetLastError()};
  const HANDLE file = CreateFileW(path.c_str(), AppendAndLock, SharedWithAll,
                                  ownSecurity ? &attributes : nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  const DWORD error = GetLastError();
  if (attributes.lpSecurityDescriptor != nullptr) LocalFree(attributes.lpSecurityDescriptor);
  return {file, file == INVALID_HANDLE_VALUE ? error : 0};
}
