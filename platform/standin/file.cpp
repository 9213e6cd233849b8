// Files on the host, named by the UTF-8 of their UTF-16 paths (a backslash is just a byte of
// the name), and the ANSI code page's character search.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "../file.h"
#include "faults.h"
#include "handles.h"

namespace {

bool IsLeadByte(unsigned char byte) {
  return standin::AnsiCodePage() == 932 &&
         ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
}

DWORD ErrorOf(int error) {
  switch (error) {
    case ENOENT: return 2;   // ERROR_FILE_NOT_FOUND
    case ENOTDIR: return 3;  // ERROR_PATH_NOT_FOUND
    default: return 5;       // ERROR_ACCESS_DENIED
  }
}

constexpr DWORD ERROR_INVALID_NAME = 123;

std::wstring currentDirectory;

bool HasDrive(const std::wstring& path) {
  if (path.size() < 2 || path[1] != L':') return false;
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
  for (wchar_t& unit : path)
    if (unit == L'/') unit = L'\\';
  std::wstring root;
  std::wstring rest;
  if (path.compare(0, 2, L"\\\\") == 0) {
    const size_t server = path.find(L'\\', 2);
    const size_t share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
    root = path.substr(0, share);
    rest = share == std::wstring::npos ? L"" : path.substr(share);
  } else if (HasDrive(path)) {
    root = path.substr(0, 2);
    const bool fromCurrent =
        (path.size() == 2 || path[2] != L'\\') && SameDrive(path, currentDirectory);
    rest = (fromCurrent ? currentDirectory.substr(2) : L"") + L"\\" + path.substr(2);
  } else {
    root = currentDirectory.substr(0, 2);
    rest = (path[0] == L'\\' ? L"" : currentDirectory.substr(2) + L"\\") + path;
  }
  std::vector<std::wstring> parts;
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
  const size_t start = lastSeparator != std::wstring::npos ? lastSeparator + 1
                       : HasDrive(path)                    ? 2
                                                           : 0;
  std::wstring name = path.substr(start, path.find_first_of(L".:", start) - start);
  while (!name.empty() && name.back() == L' ') name.pop_back();
  for (wchar_t& unit : name)
    if (unit >= L'a' && unit <= L'z') unit = static_cast<wchar_t>(unit - 0x20);
  for (const wchar_t* device : {L"NUL", L"CON", L"PRN", L"AUX"})
    if (name == device) return name;
  const bool numbered = name.size() == 4 && name[3] >= L'1' && name[3] <= L'9' &&
                        (name.compare(0, 3, L"COM") == 0 || name.compare(0, 3, L"LPT") == 0);
  return numbered ? name : L"";
}

}  // namespace

namespace standin {

void ResetFiles() { currentDirectory.clear(); }

void SetCurrentDirectoryPath(const std::string& path) {
  currentDirectory = Utf16Of(path);
  if (currentDirectory.size() < 3 || !HasDrive(currentDirectory) || currentDirectory[2] != L'\\') {
    std::fprintf(stderr, "stand-in: a current directory is a drive, a backslash and more\n");
    std::abort();
  }
}

}  // namespace standin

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
  const std::wstring device = DeviceNameIn(path);
  const std::wstring full = device.empty() ? FullPath(path) : L"\\\\.\\" + device;
  if (full.size() >= size) return static_cast<DWORD>(full.size() + 1);
  std::wmemcpy(buffer, full.c_str(), full.size() + 1);
  return static_cast<DWORD>(full.size());
}

DWORD GetFileAttributesW(LPCWSTR path) {
  struct stat status;
  if (path == nullptr || stat(standin::Utf8Of(path).c_str(), &status) != 0) {
    standin::SetLastError(ErrorOf(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  return S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

std::FILE* _wfopen(const wchar_t* path, const wchar_t* mode) {
  if (path == nullptr || mode == nullptr || std::wstring(mode) != L"rb") {
    std::fprintf(stderr, "stand-in _wfopen: only reading in binary mode\n");
    std::abort();
  }
  std::FILE* file = std::fopen(standin::Utf8Of(path).c_str(), "rb");
  // Windows opens no directory as a file.
  struct stat status;
  if (file != nullptr && fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode,
                   SECURITY_ATTRIBUTES* securityAttributes, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile) {
  const DWORD appending = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES;
  const bool openReparsePoint = (flagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT) != 0;
  if (path == nullptr || (access != appending && access != (appending | READ_CONTROL)) ||
      creationDisposition != OPEN_ALWAYS || templateFile != nullptr ||
      (flagsAndAttributes & ~FILE_FLAG_OPEN_REPARSE_POINT) != FILE_ATTRIBUTE_NORMAL ||
      shareMode != (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE) ||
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
  const std::string name = standin::Utf8Of(path);
  struct stat link;
  int descriptor = -1;
  bool created = false;
  if (openReparsePoint && lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    descriptor = open(name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  } else {
    descriptor = open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created = descriptor >= 0;
    if (descriptor < 0 && errno == EEXIST)
      descriptor = open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  }
  if (descriptor < 0) {
    standin::SetLastError(errno == EISDIR ? 5 : ErrorOf(errno));
    return INVALID_HANDLE_VALUE;
  }
  if (created)
    standin::RecordNewFile(descriptor, securityAttributes == nullptr
                                           ? nullptr
                                           : securityAttributes->lpSecurityDescriptor);
  standin::KernelObject file{standin::HandleKind::File};
  file.descriptor = descriptor;
  file.access = access;
  standin::SetLastError(created ? 0 : ERROR_ALREADY_EXISTS);
  return standin::OpenHandle(file);
}

namespace {

// The host's status of the file behind a handle opened to read its attributes, or false with
// the last error set.
bool StatusOf(HANDLE file, struct stat& status) {
  standin::KernelObject* object = standin::ObjectOf(file, standin::HandleKind::File);
  if (object == nullptr) {
    standin::SetLastError(6);
    return false;
  }
  if ((object->access & FILE_READ_ATTRIBUTES) == 0 || fstat(object->descriptor, &status) != 0) {
    standin::SetLastError(5);
    return false;
  }
  return true;
}

DWORD AttributesOf(const struct stat& status) {
  return S_ISLNK(status.st_mode) ? FILE_ATTRIBUTE_REPARSE_POINT : FILE_ATTRIBUTE_NORMAL;
}

}  // namespace

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
  struct stat status;
  if (information == nullptr || !StatusOf(file, status)) return FALSE;
  *information = BY_HANDLE_FILE_INFORMATION{};
  information->dwFileAttributes = AttributesOf(status);
  information->dwVolumeSerialNumber = static_cast<DWORD>(status.st_dev);
  information->nFileSizeHigh = static_cast<DWORD>(static_cast<std::uint64_t>(status.st_size) >> 32);
  information->nFileSizeLow = static_cast<DWORD>(status.st_size);
  information->nNumberOfLinks = static_cast<DWORD>(status.st_nlink);
  information->nFileIndexHigh = static_cast<DWORD>(static_cast<std::uint64_t>(status.st_ino) >> 32);
  information->nFileIndexLow = static_cast<DWORD>(status.st_ino);
  return TRUE;
}

BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* information,
                                  DWORD size) {
  const bool standard = kind == FileStandardInfo && size == sizeof(FILE_STANDARD_INFO);
  if (information == nullptr ||
      (!standard && (kind != FileAttributeTagInfo || size != sizeof(FILE_ATTRIBUTE_TAG_INFO)))) {
    std::fprintf(stderr, "stand-in GetFileInformationByHandleEx: only the links or attributes\n");
    std::abort();
  }
  struct stat status;
  if (!StatusOf(file, status)) return FALSE;
  if (standard) {
    auto* answer = static_cast<FILE_STANDARD_INFO*>(information);
    *answer = FILE_STANDARD_INFO{};
    answer->EndOfFile.QuadPart = status.st_size;
    answer->NumberOfLinks = static_cast<DWORD>(status.st_nlink);
  } else {
    *static_cast<FILE_ATTRIBUTE_TAG_INFO*>(information) = {AttributesOf(status), 0};
  }
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, void* overlapped) {
  standin::KernelObject* object = standin::ObjectOf(file, standin::HandleKind::File);
  if (object == nullptr || written == nullptr || overlapped != nullptr) {
    standin::SetLastError(6);
    return FALSE;
  }
  const ssize_t count = write(object->descriptor, data, size);
  if (count < 0) {
    *written = 0;
    standin::SetLastError(ErrorOf(errno));
    return FALSE;
  }
  *written = static_cast<DWORD>(count);
  return TRUE;
}

unsigned char* _mbschr(const unsigned char* text, unsigned int character) {
  for (const unsigned char* at = text;; ++at) {
    if (*at == character) return const_cast<unsigned char*>(at);
    if (*at == 0) return nullptr;
    if (IsLeadByte(*at) && at[1] != 0) ++at;
  }
}

unsigned char* _mbsrchr(const unsigned char* text, unsigned int character) {
  const unsigned char* last = nullptr;
  for (const unsigned char* at = text;; ++at) {
    if (*at == character) last = at;
    if (*at == 0) return const_cast<unsigned char*>(last);
    if (IsLeadByte(*at) && at[1] != 0) ++at;
  }
}
