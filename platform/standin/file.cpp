// Files on the host, named by the UTF-8 of their UTF-16 paths (a backslash is just a byte of
// the name), and the ANSI code page's character search.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "../file.h"
#include "faults.h"
#include "handles.h"

namespace {

// Only code page 932 has lead bytes here; under 1252 each byte is a character of its own. The gap
// from 0xA0 to 0xDF is left out because 932 uses it for single-byte characters.
bool IsLeadByte(unsigned char byte) {
  return standin::AnsiCodePage() == 932 &&
         ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
}

// Folds the host's many errors into three. Whatever is neither a missing name nor a non-folder in
// the path, a full disk included, reads as access denied.
DWORD ErrorOf(int error) {
  switch (error) {
    case ENOENT: return 2;   // ERROR_FILE_NOT_FOUND
    case ENOTDIR: return 3;  // ERROR_PATH_NOT_FOUND
    default: return 5;       // ERROR_ACCESS_DENIED
  }
}

constexpr DWORD ERROR_INVALID_NAME = 123;

// Empty until a test sets it. Once set it begins with a drive letter, a colon and a backslash,
// which FullPath relies on when it takes the first two units as the root and the rest as the
// folder.
std::wstring currentDirectory;

using FileKey = std::pair<dev_t, ino_t>;
// What tests set is kept by device and inode, not by path, so it holds whichever name or link
// reaches the file and stays with it through a rename.
std::map<FileKey, DWORD> reparseTags;
std::map<FileKey, DWORD> refusedRights;
std::set<FileKey> oplockedFiles;
// Keyed by the lower-case drive letter; a drive without an entry counts as fixed.
std::map<wchar_t, UINT> driveTypes;
bool volumeKeepsAccessLists = true;

constexpr DWORD IO_REPARSE_TAG_SYMLINK = 0xA000000C;

// The file a test names; a test that names none has gone wrong.
FileKey KeyOfExistingFile(const std::string& path, const char* caller) {
  struct stat status;
  // stat follows links, so naming a link marks the file it leads to and not the link itself.
  if (stat(path.c_str(), &status) != 0) {
    std::fprintf(stderr, "stand-in %s: no such file\n", caller);
    std::abort();
  }
  return {status.st_dev, status.st_ino};
}

// A file without an entry gives a zero value, which callers read as no reparse tag or no refused
// right.
template <typename Value>
Value Lookup(const std::map<FileKey, Value>& map, const struct stat& status) {
  const auto found = map.find({status.st_dev, status.st_ino});
  return found == map.end() ? Value{} : found->second;
}

bool HasDrive(const std::wstring& path) {
  if (path.size() < 2 || path[1] != L':') return false;
  // Setting bit 0x20 turns an ASCII capital into its small letter (C, 0x43, becomes c, 0x63) and
  // moves no other character into the range a to z.
  const wchar_t drive = path[0] | 0x20;
  return drive >= L'a' && drive <= L'z';
}

bool SameDrive(const std::wstring& one, const std::wstring& other) {
  return (one[0] | 0x20) == (other[0] | 0x20);
}

// The system's rules for the forms a path takes on a command line: drive-absolute,
// drive-relative (against the current directory on its drive, else the drive's root), rooted,
// relative and UNC (\\server\share, which ".." does not leave); "/" is read as "\", "." and
// ".." are resolved, and a trailing separator is kept.
std::wstring FullPath(std::wstring path) {
  // Slashes are turned first, so that the tests below need to know one separator only and
  // //server/share is also taken for UNC.
  for (wchar_t& unit : path)
    if (unit == L'/') unit = L'\\';
  std::wstring root;
  std::wstring rest;
  // The root of a UNC path runs to the separator after the share. \\srv\logs\a\..\..\b splits into
  // \\srv\logs and \a\..\..\b; the second ".." finds no part left to remove, and the result is
  // \\srv\logs\b.
  if (path.compare(0, 2, L"\\\\") == 0) {
    const size_t server = path.find(L'\\', 2);
    const size_t share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
    root = path.substr(0, share);
    rest = share == std::wstring::npos ? L"" : path.substr(share);
  } else if (HasDrive(path)) {
    root = path.substr(0, 2);
    // With C:\work current, C:a.txt gives the rest \work\a.txt, while D:a.txt gives \a.txt, from
    // the root of its own drive. A bare C: counts from the current directory as well. For C:\a.txt
    // the rest starts with two separators, which the splitting below reads as one.
    const bool fromCurrent =
        (path.size() == 2 || path[2] != L'\\') && SameDrive(path, currentDirectory);
    rest = (fromCurrent ? currentDirectory.substr(2) : L"") + L"\\" + path.substr(2);
  } else {
    root = currentDirectory.substr(0, 2);
    rest = (path[0] == L'\\' ? L"" : currentDirectory.substr(2) + L"\\") + path;
  }
  std::vector<std::wstring> parts;
  // Each round handles the text up to the next separator. Empty parts are dropped, so doubled
  // separators collapse, and ".." with no part left is ignored, so a path can't climb above its
  // root. After the last part start is one past the size, which ends the loop.
  for (size_t start = 0; start <= rest.size();) {
    size_t end = rest.find(L'\\', start);
    if (end == std::wstring::npos) end = rest.size();
    const std::wstring part = rest.substr(start, end - start);
    if (part == L"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::wstring full = root;
  for (const std::wstring& part : parts) full += L"\\" + part;
  if (parts.empty() || path.back() == L'\\') full += L'\\';
  return full;
}

// A name that the system keeps for a device (NUL, CON, PRN, AUX, COM1 to COM9, LPT1 to LPT9)
// as the path's last part, whatever its case, folder, drive, extension or trailing blanks and
// colon: the full path is then the device's, \\.\NUL say. UNC paths name no device.
std::wstring DeviceNameIn(const std::wstring& path) {
  if (path.compare(0, 2, L"\\\\") == 0 || path.compare(0, 2, L"//") == 0) return L"";
  const size_t lastSeparator = path.find_last_of(L"\\/");
  // The drive's own colon has to be skipped: in C:nul the name starts at index 2, whereas from
  // index 0 the search for a colon below would cut it down to C.
  const size_t start = lastSeparator != std::wstring::npos ? lastSeparator + 1
                       : HasDrive(path)                    ? 2
                                                           : 0;
  // The name ends at its first dot or colon, then loses trailing blanks and is put in capitals:
  // "C:\logs\nul .txt" gives "nul ", then "nul", then NUL. Without a dot or colon the count is
  // larger than the text, and substr stops at the end.
  std::wstring name = path.substr(start, path.find_first_of(L".:", start) - start);
  while (!name.empty() && name.back() == L' ') name.pop_back();
  for (wchar_t& unit : name)
    if (unit >= L'a' && unit <= L'z') unit = static_cast<wchar_t>(unit - 0x20);
  for (const wchar_t* device : {L"NUL", L"CON", L"PRN", L"AUX"})
    if (name == device) return name;
  // Exactly four characters with a digit from 1 to 9, so COM0 and COM10 remain ordinary file
  // names.
  const bool numbered = name.size() == 4 && name[3] >= L'1' && name[3] <= L'9' &&
                        (name.compare(0, 3, L"COM") == 0 || name.compare(0, 3, L"LPT") == 0);
  return numbered ? name : L"";
}

// The name a path reaches through its symbolic links, each read as Windows would follow it:
// the last one's target, whether that exists or not.
std::string LinkTargetOf(std::string name) {
  // The limit ends the walk when links form a circle; the name reached by then is returned.
  for (int hops = 0; hops < 32; ++hops) {
    struct stat status;
    // A name that doesn't exist ends the walk as well, so a link to a missing file yields the
    // missing file's name, which a create can then make.
    if (lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return name;
    char target[PATH_MAX];
    // readlink writes no terminating zero, so the target is appended by the length it returns.
    const ssize_t length = readlink(name.c_str(), target, sizeof target - 1);
    if (length <= 0) return name;
    // A relative target counts from the link's own folder.
    const size_t slash = name.rfind('/');
    // An absolute target replaces the whole name; a relative one replaces only the part after the
    // last slash. The link logs/run with target ../old/run becomes logs/../old/run.
    name.erase(target[0] == '/' || slash == std::string::npos ? 0 : slash + 1);
    name.append(target, static_cast<size_t>(length));
  }
  return name;
}

// Why a host file could not be opened or made, as Windows tells it: a missing folder
// (ERROR_PATH_NOT_FOUND) apart from a missing file.
DWORD OpenErrorOf(int error, const std::string& name) {
  if (error == EEXIST) return ERROR_FILE_EXISTS;
  if (error == EISDIR) return 5;
  // The host says ENOENT for a missing folder and a missing file alike, so the folder is looked up
  // separately. Its slash is kept in the lookup, which leaves "/" and not an empty name for a file
  // in the root. A name without a slash lies in the working folder and counts as a missing file.
  const size_t slash = name.rfind('/');
  struct stat status;
  if (error == ENOENT && slash != std::string::npos &&
      stat(name.substr(0, slash + 1).c_str(), &status) != 0)
    return static_cast<DWORD>(ERROR_PATH_NOT_FOUND);
  return ErrorOf(error);
}

}  // namespace

namespace standin {

// Besides the paths' current directory this drops each mark held by inode: the host may give a
// deleted file's inode to a new one, which would then inherit the mark in a later test.
void ResetFiles() {
  currentDirectory.clear();
  reparseTags.clear();
  refusedRights.clear();
  oplockedFiles.clear();
  driveTypes.clear();
  volumeKeepsAccessLists = true;
}

void SetReparseTag(const std::string& path, DWORD tag) {
  reparseTags[KeyOfExistingFile(path, "SetReparseTag")] = tag;
}

void RefuseAccess(const std::string& path, DWORD rights) {
  refusedRights[KeyOfExistingFile(path, "RefuseAccess")] = rights;
}

void HoldOplock(const std::string& path) {
  oplockedFiles.insert(KeyOfExistingFile(path, "HoldOplock"));
}

// The letter is stored in lower case, as GetDriveTypeW looks it up, so C and c share one entry.
void SetDriveType(char drive, UINT type) { driveTypes[static_cast<wchar_t>(drive | 0x20)] = type; }

void SetVolumeKeepsAccessLists(bool keeps) { volumeKeepsAccessLists = keeps; }

void SetCurrentDirectoryPath(const std::string& path) {
  currentDirectory = Utf16Of(path);
  if (currentDirectory.size() < 3 || !HasDrive(currentDirectory) || currentDirectory[2] != L'\\') {
    std::fprintf(stderr, "stand-in: a current directory is a drive, a backslash and more\n");
    std::abort();
  }
}

}  // namespace standin

// Tells its outcomes apart by the number returned: 0 for a failure with the last error set, the
// length without the terminating zero when the path was written, and the size needed with that
// zero when the buffer is too small, which is then left untouched. C:\work\a.txt has 13 units: a
// size of 14 returns 13, a size of 13 returns 14.
DWORD GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer, LPWSTR* filePart) {
  if (path == nullptr || filePart != nullptr || currentDirectory.empty()) {
    std::fprintf(stderr, "stand-in GetFullPathNameW: a path, no file part, a current directory\n");
    std::abort();
  }
  unsigned error = 0;
  if (standin::CallFails(standin::Call::GetFullPathNameW, &error)) {
    standin::SetLastError(error);
    return 0;
  }
  if (*path == L'\0') {
    standin::SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  // Devices are looked for first, since FullPath would treat NUL as a file in the current
  // directory.
  const std::wstring device = DeviceNameIn(path);
  const std::wstring full = device.empty() ? FullPath(path) : L"\\\\.\\" + device;
  if (full.size() >= size) return static_cast<DWORD>(full.size() + 1);
  std::wmemcpy(buffer, full.c_str(), full.size() + 1);
  return static_cast<DWORD>(full.size());
}

DWORD GetFileAttributesW(LPCWSTR path) {
  unsigned error = 0;
  if (standin::CallFails(standin::Call::GetFileAttributesW, &error)) {
    standin::SetLastError(error);
    return INVALID_FILE_ATTRIBUTES;
  }
  // lstat describes a link itself, so that a link shows up as a reparse point even when its target
  // is missing.
  struct stat status;
  if (path == nullptr || lstat(standin::Utf8Of(path).c_str(), &status) != 0) {
    standin::SetLastError(ErrorOf(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  if (!S_ISLNK(status.st_mode))
    return S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  struct stat target;
  // A link to a folder carries both attributes, while a link to a file or to nothing has the
  // reparse point alone. stat follows the link to find out which it is.
  const bool toFolder = stat(standin::Utf8Of(path).c_str(), &target) == 0 && S_ISDIR(target.st_mode);
  return FILE_ATTRIBUTE_REPARSE_POINT | (toFolder ? FILE_ATTRIBUTE_DIRECTORY : 0);
}

std::FILE* _wfopen(const wchar_t* path, const wchar_t* mode) {
  if (path == nullptr || mode == nullptr || std::wstring(mode) != L"rb") {
    std::fprintf(stderr, "stand-in _wfopen: only reading in binary mode\n");
    std::abort();
  }
  // The C runtime's open leaves the system's error code as the last error.
  unsigned error = 0;
  if (standin::CallFails(standin::Call::OpenDescriptionFile, &error)) {
    standin::SetLastError(error);
    return nullptr;
  }
  const std::string name = standin::Utf8Of(path);
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) {
    standin::SetLastError(OpenErrorOf(errno, name));
    return nullptr;
  }
  // Windows opens no directory as a file, and waits for the holder of an oplock on it.
  struct stat status;
  // The file is identified through its open descriptor, so an oplock is noticed whatever link or
  // name led here. The test is stopped because the real call would hang at this point.
  if (fstat(fileno(file), &status) == 0 && oplockedFiles.count({status.st_dev, status.st_ino}) != 0) {
    std::fprintf(stderr, "stand-in _wfopen: an open of an oplocked file waits for its holder\n");
    std::abort();
  }
  // The host opens a folder for reading without complaint, so it is recognised only after the open
  // and must be closed again before the failure is reported.
  if (fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
    std::fclose(file);
    standin::SetLastError(5);
    return nullptr;
  }
  return file;
}

namespace {

// What an open asks of the host file, its arguments checked.
struct OpenRequest {
  std::string name;
  DWORD access;
  // True makes a new file and refuses one that exists; false opens an existing file and makes
  // none.
  bool create;
  bool openReparsePoint;
  // Used only when a file is made; null gives the file no security descriptor.
  SECURITY_ATTRIBUTES* securityAttributes;
  bool completeIfOplocked;
};

// The work of CreateFileW and NtCreateFile: a handle, or INVALID_HANDLE_VALUE with the
// system's error in `error`; `oplocked` when another process holds an oplock on the file.
HANDLE OpenHostFile(const OpenRequest& request, DWORD& error, bool& oplocked) {
  // Without FILE_FLAG_OPEN_REPARSE_POINT Windows follows a link, also one to a missing file,
  // which a create then makes; with it, the link is the name's file.
  const std::string reached = request.openReparsePoint ? request.name : LinkTargetOf(request.name);
  struct stat found;
  // lstat, so that a link counts as existing when it is opened itself, even if its target is
  // missing, and a create on it is refused.
  const bool exists = lstat(reached.c_str(), &found) == 0;
  // Stays in force for the refusals below that set no error of their own: a folder, a refused
  // right and a folder that takes no new file.
  error = 5;
  if (exists && request.create) {
    error = ERROR_FILE_EXISTS;
    return INVALID_HANDLE_VALUE;
  }
  struct stat target;
  // LinkTargetOf has already followed the links of an ordinary request, so what is still a link
  // here is usually one to be opened as itself.
  const bool link = exists && S_ISLNK(found.st_mode);
  // A folder is opened only with FILE_FLAG_BACKUP_SEMANTICS, which the program never asks.
  if ((exists && S_ISDIR(found.st_mode)) ||
      (link && stat(reached.c_str(), &target) == 0 && S_ISDIR(target.st_mode)))
    return INVALID_HANDLE_VALUE;
  // One refused right among those asked is enough to refuse the whole open: with FILE_READ_DATA
  // refused, asking for append and read fails where asking for append alone succeeds.
  if (exists && (request.access & Lookup(refusedRights, found)) != 0) return INVALID_HANDLE_VALUE;
  // With completeIfOplocked the open carries on and yields a usable handle, the oplock being only
  // reported. Without it the caller would wait for the holder, so the test ends.
  if (exists && oplockedFiles.count({found.st_dev, found.st_ino}) != 0) {
    if (!request.completeIfOplocked) {
      std::fprintf(stderr, "stand-in: an open of an oplocked file waits for its holder\n");
      std::abort();
    }
    oplocked = true;
  }
  const size_t slash = reached.rfind('/');
  struct stat folder;
  // Only making a file depends on the folder's rights; an existing file in such a folder still
  // opens. A name without a slash is checked against the host's working folder.
  if (!exists && request.create &&
      stat(slash == std::string::npos ? "." : reached.substr(0, slash + 1).c_str(), &folder) == 0 &&
      (Lookup(refusedRights, folder) & FILE_ADD_FILE) != 0)
    return INVALID_HANDLE_VALUE;
  int descriptor = -1;
  if (link) {
    // O_PATH with O_NOFOLLOW gives a descriptor of the link itself. It can be asked for its status
    // but not written through.
    descriptor = open(reached.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  } else if (!request.create) {
    descriptor = open(reached.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  } else {
    // O_APPEND puts each write at the file's current end, also when several handles are open on
    // it. O_EXCL makes the check and the creation one step: a file that turns up after the lstat
    // above is reported as ERROR_FILE_EXISTS and not opened.
    descriptor = open(reached.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  if (descriptor < 0) {
    error = OpenErrorOf(errno, reached);
    return INVALID_HANDLE_VALUE;
  }
  // The owner and descriptor are recorded at creation only. On a volume without access lists a
  // given descriptor is dropped, as if none had been passed.
  if (request.create)
    standin::RecordNewFile(descriptor, request.securityAttributes == nullptr || !volumeKeepsAccessLists
                                           ? nullptr
                                           : request.securityAttributes->lpSecurityDescriptor);
  standin::KernelObject file{standin::HandleKind::File};
  // The handle remembers its rights and whether it was opened on the reparse point itself, because
  // attribute queries, locks and writes later depend on them.
  file.descriptor = descriptor;
  file.access = request.access;
  file.reparsePointItself = request.openReparsePoint;
  error = 0;
  return standin::OpenHandle(file);
}

constexpr DWORD SharedWithAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The file rights both opens accept. A right outside this set aborts the test, so a new one must
// be added here and its effect modelled before the program may ask for it.
constexpr DWORD KnownAccess = FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | READ_CONTROL;

constexpr NTSTATUS STATUS_ACCESS_DENIED = static_cast<NTSTATUS>(0xC0000022);
constexpr NTSTATUS STATUS_OBJECT_NAME_INVALID = static_cast<NTSTATUS>(0xC0000033);
constexpr NTSTATUS STATUS_OBJECT_NAME_NOT_FOUND = static_cast<NTSTATUS>(0xC0000034);
constexpr NTSTATUS STATUS_OBJECT_PATH_NOT_FOUND = static_cast<NTSTATUS>(0xC000003A);
constexpr NTSTATUS STATUS_SHARING_VIOLATION = static_cast<NTSTATUS>(0xC0000043);
constexpr NTSTATUS STATUS_LOCK_NOT_GRANTED = static_cast<NTSTATUS>(0xC0000055);
constexpr NTSTATUS STATUS_FILE_IS_A_DIRECTORY = static_cast<NTSTATUS>(0xC00000BA);

// The statuses and the errors the system turns them into.
constexpr std::pair<NTSTATUS, DWORD> StatusErrors[] = {
    {STATUS_OBJECT_NAME_NOT_FOUND, 2}, {STATUS_OBJECT_PATH_NOT_FOUND, 3},
    {STATUS_ACCESS_DENIED, 5},         {STATUS_FILE_IS_A_DIRECTORY, 5},
    {STATUS_SHARING_VIOLATION, 32},    {STATUS_LOCK_NOT_GRANTED, 33},
    {STATUS_OBJECT_NAME_INVALID, 123},
};

// The first match wins, so error 5 becomes STATUS_ACCESS_DENIED for a folder too; both statuses
// turn back into 5. An error that the table lacks aborts, so an error newly returned by
// OpenHostFile for an existing file needs an entry.
NTSTATUS StatusOfError(DWORD error) {
  for (const auto& [status, known] : StatusErrors)
    if (known == error) return status;
  std::fprintf(stderr, "stand-in NtCreateFile: no status for error %u\n", static_cast<unsigned>(error));
  std::abort();
}

constexpr wchar_t NtPrefix[] = L"\\??\\";

}  // namespace

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode,
                   SECURITY_ATTRIBUTES* securityAttributes, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile) {
  if (path == nullptr || (access & FILE_APPEND_DATA) == 0 || (access & ~KnownAccess) != 0 ||
      (creationDisposition != CREATE_NEW && creationDisposition != OPEN_EXISTING) ||
      templateFile != nullptr ||
      (flagsAndAttributes & ~FILE_FLAG_OPEN_REPARSE_POINT) != FILE_ATTRIBUTE_NORMAL ||
      shareMode != SharedWithAll ||
      (securityAttributes != nullptr &&
       (securityAttributes->nLength != sizeof(SECURITY_ATTRIBUTES) ||
        securityAttributes->bInheritHandle != FALSE))) {
    std::fprintf(stderr, "stand-in CreateFileW: only a shared file opened to append\n");
    std::abort();
  }
  unsigned error = 0;
  if (standin::CallFails(standin::Call::CreateFileW, &error)) {
    standin::SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  // The final false means that an oplocked file aborts the test: CreateFileW has no way to ask for
  // an open that doesn't wait.
  const OpenRequest request{standin::Utf8Of(path), access, creationDisposition == CREATE_NEW,
                            (flagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT) != 0,
                            securityAttributes, false};
  DWORD openError = 0;
  bool oplocked = false;
  const HANDLE file = OpenHostFile(request, openError, oplocked);
  standin::SetLastError(file == INVALID_HANDLE_VALUE ? openError
                        : request.create             ? 0
                                                     : ERROR_ALREADY_EXISTS);
  return file;
}

BOOL RtlDosPathNameToNtPathName_U(LPCWSTR dosPath, UNICODE_STRING* ntPath, LPCWSTR* filePart,
                                  void* relativeName) {
  if (dosPath == nullptr || ntPath == nullptr || filePart != nullptr || relativeName != nullptr) {
    std::fprintf(stderr, "stand-in RtlDosPathNameToNtPathName_U: a path and a name alone\n");
    std::abort();
  }
  // The path gets the prefix and is otherwise taken as it is: slashes and dots aren't resolved, so
  // a caller passes a full path.
  const std::wstring name = std::wstring(NtPrefix) + dosPath;
  // The lengths of a UNICODE_STRING are 16-bit byte counts, so a name too long for them is refused
  // before anything is allocated.
  if (name.size() * sizeof(wchar_t) >= 0xFFFF) return FALSE;
  // The caller owns this buffer and gives it back through RtlFreeUnicodeString.
  ntPath->Buffer = new wchar_t[name.size() + 1];
  std::wmemcpy(ntPath->Buffer, name.c_str(), name.size() + 1);
  // The length is in bytes and leaves out the terminating zero, so readers divide it by the size
  // of a unit.
  ntPath->Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  ntPath->MaximumLength = static_cast<USHORT>(ntPath->Length + sizeof(wchar_t));
  return TRUE;
}

void RtlFreeUnicodeString(UNICODE_STRING* text) {
  // The string is emptied after the release, so freeing it a second time does nothing.
  delete[] text->Buffer;
  *text = UNICODE_STRING{};
}

// Knows 0 and the statuses of the table. STATUS_OPLOCK_BREAK_IN_PROGRESS is not among them and
// aborts, so a caller must treat it as an open that succeeded before it asks for an error.
ULONG RtlNtStatusToDosError(NTSTATUS status) {
  if (status == 0) return 0;
  for (const auto& [known, error] : StatusErrors)
    if (known == status) return error;
  std::fprintf(stderr, "stand-in RtlNtStatusToDosError: status %08X unknown here\n",
               static_cast<unsigned>(status));
  std::abort();
}

// Works like CreateFileW on an existing file, with two differences: the outcome is the returned
// status, repeated in the status block, while the last error is left alone; and an oplocked file
// can be opened without waiting. The file handle is set to INVALID_HANDLE_VALUE first, so a failed
// call leaves no stale one behind.
NTSTATUS NtCreateFile(HANDLE* file, DWORD access, OBJECT_ATTRIBUTES* attributes,
                      IO_STATUS_BLOCK* status, LARGE_INTEGER* allocationSize,
                      ULONG fileAttributes, ULONG shareAccess, ULONG disposition,
                      ULONG options, void* extendedAttributes, ULONG extendedAttributesLength) {
  constexpr ULONG KnownOptions = FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT |
                                 FILE_COMPLETE_IF_OPLOCKED | FILE_OPEN_REPARSE_POINT;
  const UNICODE_STRING* name = attributes == nullptr ? nullptr : attributes->ObjectName;
  const size_t prefix = std::wcslen(NtPrefix);
  // The name must be longer than the prefix, which guarantees that the path cut out below isn't
  // empty.
  const bool named = name != nullptr && name->Buffer != nullptr &&
                     name->Length / sizeof(wchar_t) > prefix &&
                     std::wcsncmp(name->Buffer, NtPrefix, prefix) == 0;
  if (file == nullptr || status == nullptr || !named ||
      attributes->Length != sizeof(OBJECT_ATTRIBUTES) || attributes->RootDirectory != nullptr ||
      attributes->Attributes != OBJ_CASE_INSENSITIVE || attributes->SecurityDescriptor != nullptr ||
      (access & FILE_APPEND_DATA) == 0 ||
      (access & ~(KnownAccess | SYNCHRONIZE)) != 0 ||
      allocationSize != nullptr || fileAttributes != FILE_ATTRIBUTE_NORMAL ||
      shareAccess != SharedWithAll || disposition != FILE_OPEN ||
      (options & ~KnownOptions) != 0 ||
      (options & (FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT)) !=
          (FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT) ||
      (access & SYNCHRONIZE) == 0 || extendedAttributes != nullptr ||
      extendedAttributesLength != 0) {
    std::fprintf(stderr, "stand-in NtCreateFile: only an existing file opened as CreateFileW does\n");
    std::abort();
  }
  *file = INVALID_HANDLE_VALUE;
  unsigned injected = 0;
  if (standin::CallFails(standin::Call::NtCreateFile, &injected)) {
    // An injected error is already an NTSTATUS and is passed on unchanged, without a lookup in the
    // table.
    status->Status = static_cast<NTSTATUS>(injected);
    return status->Status;
  }
  // Built from the byte length and not up to a terminating zero, which a UNICODE_STRING need not
  // have.
  const std::wstring path(name->Buffer + prefix, name->Length / sizeof(wchar_t) - prefix);
  // SYNCHRONIZE is demanded above but taken off here, so that the refusal check and the rights
  // kept with the handle see the same file rights as after CreateFileW.
  const OpenRequest request{standin::Utf8Of(path), access & ~SYNCHRONIZE, false,
                            (options & FILE_OPEN_REPARSE_POINT) != 0, nullptr,
                            (options & FILE_COMPLETE_IF_OPLOCKED) != 0};
  DWORD error = 0;
  bool oplocked = false;
  const HANDLE opened = OpenHostFile(request, error, oplocked);
  if (opened == INVALID_HANDLE_VALUE) {
    status->Status = StatusOfError(error);
    return status->Status;
  }
  *file = opened;
  // Both values mean success. With an oplock break in progress the handle is open too, and the
  // caller has to close it.
  status->Status = oplocked ? STATUS_OPLOCK_BREAK_IN_PROGRESS : 0;
  status->Information = 1;  // FILE_OPENED
  return status->Status;
}

namespace {

// The file behind a handle opened to read its attributes, with its host status, or null with
// the last error set.
standin::KernelObject* StatusOf(HANDLE file, struct stat& status) {
  standin::KernelObject* object = standin::ObjectOf(file, standin::HandleKind::File);
  if (object == nullptr) {
    standin::SetLastError(6);
    return nullptr;
  }
  // The handle must have been opened with FILE_READ_ATTRIBUTES, or the query is refused even
  // though the host could answer it. A link's descriptor passes fstat as well and then describes
  // the link.
  if ((object->access & FILE_READ_ATTRIBUTES) == 0 || fstat(object->descriptor, &status) != 0) {
    standin::SetLastError(5);
    return nullptr;
  }
  return object;
}

// What a handle shows of a reparse point: only one opened with FILE_FLAG_OPEN_REPARSE_POINT
// is open on it rather than on what its filter serves.
FILE_ATTRIBUTE_TAG_INFO AttributesOf(const standin::KernelObject& file, const struct stat& status) {
  // A link reaches a handle only when it was opened as itself, so it needs no check of the flag. A
  // tag set by a test is shown only to a handle opened on the reparse point; another handle on the
  // same file sees a normal file.
  if (S_ISLNK(status.st_mode)) return {FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK};
  const DWORD tag = file.reparsePointItself ? Lookup(reparseTags, status) : 0;
  return {tag == 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_REPARSE_POINT, tag};
}

}  // namespace

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
  unsigned error = 0;
  if (standin::CallFails(standin::Call::GetFileInformationByHandle, &error)) {
    standin::SetLastError(error);
    return FALSE;
  }
  struct stat status;
  const standin::KernelObject* object = information == nullptr ? nullptr : StatusOf(file, status);
  if (object == nullptr) return FALSE;
  *information = BY_HANDLE_FILE_INFORMATION{};
  information->dwFileAttributes = AttributesOf(*object, status).FileAttributes;
  information->dwVolumeSerialNumber = static_cast<DWORD>(status.st_dev);
  // Size and inode are each split into two 32-bit halves. A file of 5368709120 bytes (5 GiB,
  // 0x140000000) gives a high half of 1 and a low half of 1073741824 (0x40000000).
  information->nFileSizeHigh = static_cast<DWORD>(static_cast<std::uint64_t>(status.st_size) >> 32);
  information->nFileSizeLow = static_cast<DWORD>(status.st_size);
  information->nNumberOfLinks = static_cast<DWORD>(status.st_nlink);
  information->nFileIndexHigh = static_cast<DWORD>(static_cast<std::uint64_t>(status.st_ino) >> 32);
  information->nFileIndexLow = static_cast<DWORD>(status.st_ino);
  return TRUE;
}

BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* information,
                                  DWORD size) {
  // The size has to match the kind of information exactly, since the answer is written through a
  // cast of the untyped pointer.
  const bool asked = (kind == FileAttributeTagInfo && size == sizeof(FILE_ATTRIBUTE_TAG_INFO)) ||
                     (kind == FileStandardInfo && size == sizeof(FILE_STANDARD_INFO)) ||
                     (kind == FileIdInfo && size == sizeof(FILE_ID_INFO));
  if (information == nullptr || !asked) {
    std::fprintf(stderr, "stand-in GetFileInformationByHandleEx: only attributes, links, id\n");
    std::abort();
  }
  unsigned error = 0;
  // Each kind has a fault counter of its own, so a test can make the file ID fail, say, while
  // attributes and link count still work.
  const standin::Call call = kind == FileIdInfo         ? standin::Call::FileIdInfo
                             : kind == FileStandardInfo ? standin::Call::GetFileStandardInfo
                                                        : standin::Call::GetFileAttributeTagInfo;
  if (standin::CallFails(call, &error)) {
    standin::SetLastError(error);
    return FALSE;
  }
  struct stat status;
  const standin::KernelObject* object = StatusOf(file, status);
  if (object == nullptr) return FALSE;
  if (kind == FileAttributeTagInfo) {
    *static_cast<FILE_ATTRIBUTE_TAG_INFO*>(information) = AttributesOf(*object, status);
  } else if (kind == FileStandardInfo) {
    auto* answer = static_cast<FILE_STANDARD_INFO*>(information);
    *answer = FILE_STANDARD_INFO{};
    answer->EndOfFile.QuadPart = status.st_size;
    answer->NumberOfLinks = static_cast<DWORD>(status.st_nlink);
    answer->Directory = S_ISDIR(status.st_mode) ? 1 : 0;
  } else {
    auto* answer = static_cast<FILE_ID_INFO*>(information);
    *answer = FILE_ID_INFO{};
    answer->VolumeSerialNumber = static_cast<ULONGLONG>(status.st_dev);
    const auto inode = static_cast<std::uint64_t>(status.st_ino);
    // The inode fills the first bytes of the identifier and the rest stays zero from the line that
    // clears the answer, so two handles on one file compare equal over the whole identifier.
    std::memcpy(answer->FileId.Identifier, &inode, sizeof inode);
  }
  return TRUE;
}

BOOL GetVolumeInformationByHandleW(HANDLE file, LPWSTR volumeName, DWORD volumeNameSize,
                                   LPDWORD serialNumber, LPDWORD maximumComponentLength,
                                   LPDWORD fileSystemFlags, LPWSTR fileSystemName,
                                   DWORD fileSystemNameSize) {
  if (volumeName != nullptr || volumeNameSize != 0 || serialNumber != nullptr ||
      maximumComponentLength != nullptr || fileSystemFlags == nullptr ||
      fileSystemName != nullptr || fileSystemNameSize != 0) {
    std::fprintf(stderr, "stand-in GetVolumeInformationByHandleW: only the flags\n");
    std::abort();
  }
  unsigned error = 0;
  if (standin::CallFails(standin::Call::GetVolumeInformationByHandleW, &error)) {
    standin::SetLastError(error);
    return FALSE;
  }
  // A valid file handle is enough here: no particular right is asked of it, unlike the queries
  // that go through StatusOf.
  if (standin::ObjectOf(file, standin::HandleKind::File) == nullptr) {
    standin::SetLastError(6);
    return FALSE;
  }
  *fileSystemFlags = volumeKeepsAccessLists ? FILE_PERSISTENT_ACLS : 0;
  return TRUE;
}

UINT GetDriveTypeW(LPCWSTR root) {
  unsigned error = 0;
  // A failure shows only as the type returned; the injected error isn't stored as the last error.
  if (standin::CallFails(standin::Call::GetDriveTypeW, &error)) return 0;  // DRIVE_UNKNOWN
  // A null root asks about the current directory's drive, or drive C while none is set.
  wchar_t drive = currentDirectory.empty() ? L'c' : currentDirectory[0];
  if (root != nullptr) {
    if (!HasDrive(root) || std::wcscmp(root + 2, L"\\") != 0) {
      std::fprintf(stderr, "stand-in GetDriveTypeW: only a drive's root\n");
      std::abort();
    }
    drive = root[0];
  }
  const auto found = driveTypes.find(static_cast<wchar_t>(drive | 0x20));
  return found == driveTypes.end() ? DRIVE_FIXED : found->second;
}

BOOL WriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, void* overlapped) {
  // The handle is checked before the fault counter, so a write on a bad handle isn't counted as a
  // call.
  standin::KernelObject* object = standin::ObjectOf(file, standin::HandleKind::File);
  if (object == nullptr || written == nullptr || overlapped != nullptr) {
    standin::SetLastError(6);
    return FALSE;
  }
  unsigned error = 0;
  if (standin::CallFails(standin::Call::WriteFile, &error)) {
    *written = 0;
    standin::SetLastError(error);
    return FALSE;
  }
  // A reparse point opened itself is not the data its filter serves.
  struct stat status;
  if (object->reparsePointItself && fstat(object->descriptor, &status) == 0 &&
      Lookup(reparseTags, status) != 0) {
    *written = 0;
    standin::SetLastError(5);
    return FALSE;
  }
  // May store fewer bytes than asked and still succeed, so a caller compares the written count
  // with the size. The descriptor was opened with O_APPEND, so the data go to the end of the file
  // and no position is needed. On a link opened as itself the host refuses the write, which is
  // reported as access denied.
  const ssize_t count = write(object->descriptor, data, size);
  if (count < 0) {
    *written = 0;
    standin::SetLastError(ErrorOf(errno));
    return FALSE;
  }
  *written = static_cast<DWORD>(count);
  return TRUE;
}

namespace {

using ByteRange = std::pair<ULONGLONG, ULONGLONG>;  // start and length

ByteRange RangeOf(const OVERLAPPED& start, DWORD lengthLow, DWORD lengthHigh) {
  // Joins the halves into 64-bit numbers: OffsetHigh 1 with Offset 0 is 4294967296. The cast comes
  // before the shift, which would not fit in 32 bits.
  return {static_cast<ULONGLONG>(start.OffsetHigh) << 32 | start.Offset,
          static_cast<ULONGLONG>(lengthHigh) << 32 | lengthLow};
}

bool Overlap(const ByteRange& one, const ByteRange& other) {
  // The end of a range is not part of it: start 0 with length 10 and start 10 with length 5 don't
  // overlap, because 10 < 10 is false; from start 9 they would.
  return one.first < other.first + other.second && other.first < one.first + one.second;
}

// The file a lock call is made on, unless the call is to fail; null with the last error set.
standin::KernelObject* LockedFileOf(HANDLE file, standin::Call call) {
  unsigned error = 0;
  // The fault is decided before the handle is looked up, so a lock call on a bad handle is
  // counted, unlike such a write.
  if (standin::CallFails(call, &error)) {
    standin::SetLastError(error);
    return nullptr;
  }
  standin::KernelObject* object = standin::ObjectOf(file, standin::HandleKind::File);
  if (object == nullptr) standin::SetLastError(6);
  return object;
}

}  // namespace

BOOL LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD lengthLow, DWORD lengthHigh,
                OVERLAPPED* overlapped) {
  if (flags != (LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY) || reserved != 0 ||
      overlapped == nullptr || overlapped->hEvent != nullptr) {
    std::fprintf(stderr, "stand-in LockFileEx: only an exclusive lock that fails at once\n");
    std::abort();
  }
  standin::KernelObject* object = LockedFileOf(file, standin::Call::LockFileEx);
  if (object == nullptr) return FALSE;
  struct stat status;
  // Appending alone doesn't entitle a handle to lock: it also needs the right to read or write
  // data.
  if ((object->access & (FILE_READ_DATA | FILE_WRITE_DATA)) == 0 ||
      fstat(object->descriptor, &status) != 0) {
    standin::SetLastError(5);
    return FALSE;
  }
  const ByteRange range = RangeOf(*overlapped, lengthLow, lengthHigh);
  // Searches each open file handle whose device and inode match, this handle included, so a second
  // lock on an overlapping range fails even through the handle that holds the first. The locks
  // live in the handles' own lists; the host file itself is not locked.
  for (const standin::KernelObject* other : standin::ObjectsOf(standin::HandleKind::File)) {
    struct stat otherStatus;
    if (fstat(other->descriptor, &otherStatus) != 0 || otherStatus.st_dev != status.st_dev ||
        otherStatus.st_ino != status.st_ino)
      continue;
    for (const ByteRange& held : other->locks) {
      if (Overlap(held, range)) {
        standin::SetLastError(ERROR_LOCK_VIOLATION);
        return FALSE;
      }
    }
  }
  object->locks.push_back(range);
  return TRUE;
}

BOOL UnlockFileEx(HANDLE file, DWORD reserved, DWORD lengthLow, DWORD lengthHigh,
                  OVERLAPPED* overlapped) {
  if (reserved != 0 || overlapped == nullptr) {
    std::fprintf(stderr, "stand-in UnlockFileEx: a range given by its OVERLAPPED\n");
    std::abort();
  }
  standin::KernelObject* object = LockedFileOf(file, standin::Call::UnlockFileEx);
  if (object == nullptr) return FALSE;
  const ByteRange range = RangeOf(*overlapped, lengthLow, lengthHigh);
  for (auto held = object->locks.begin(); held != object->locks.end(); ++held) {
    // A lock is released only by the handle that took it and with the same start and length. A
    // part of a locked range, or a range around it, fails with ERROR_NOT_LOCKED. The erase
    // invalidates the iterator, so the function returns at once.
    if (*held == range) {
      object->locks.erase(held);
      return TRUE;
    }
  }
  standin::SetLastError(ERROR_NOT_LOCKED);
  return FALSE;
}

// Compares single bytes at the start of characters only. In code page 932 the bytes 0x83 0x5C form
// one character, so in 0x83 0x5C 0x5C the search for a backslash (0x5C) finds index 2. The value
// sought is tested before the end, so looking for 0 returns the terminating zero.
unsigned char* _mbschr(const unsigned char* text, unsigned int character) {
  for (const unsigned char* at = text;; ++at) {
    if (*at == character) return const_cast<unsigned char*>(at);
    if (*at == 0) return nullptr;
    // A lead byte just before the terminating zero has no second byte; skipping one there would
    // run past the end of the text.
    if (IsLeadByte(*at) && at[1] != 0) ++at;
  }
}

// Searches forward and keeps the latest match, because a byte met from the end doesn't tell
// whether it is a character or the second half of one. In 0x5C 0x83 0x5C under code page 932 the
// last backslash is at index 0.
unsigned char* _mbsrchr(const unsigned char* text, unsigned int character) {
  const unsigned char* last = nullptr;
  for (const unsigned char* at = text;; ++at) {
    if (*at == character) last = at;
    if (*at == 0) return const_cast<unsigned char*>(last);
    if (IsLeadByte(*at) && at[1] != 0) ++at;
  }
}
