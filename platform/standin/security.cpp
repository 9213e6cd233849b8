// The running account and the owners and security descriptors of files; memory that these
// calls hand out is LocalFree's, and freeing anything else aborts.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "../bitness.h"
#include "../file.h"
#include "../security.h"
#include "faults.h"
#include "handles.h"

namespace {

using FileKey = std::pair<dev_t, ino_t>;

// What is remembered about a file, found by device and inode rather than by path: the record
// follows the file through a rename, while a new file put at the same path does not take it over.
struct FileSecurity {
  std::wstring owner;
  std::wstring given;  // the descriptor's text given at creation
};

std::wstring StandardUser() { return standin::Utf16Of(standin::StandardUserSid); }

std::wstring runningSid = StandardUser();
bool runningElevated = false;
std::map<FileKey, FileSecurity> files;
// The blocks handed out and not yet freed. LocalFree accepts only pointers found here, and each
// was allocated as a wchar_t array, which is why both places that free them cast to that type.
std::set<void*> localMemory;

// For uses that are not modelled. Aborting makes such a call stand out in a test, where an error
// code might be handled quietly as an ordinary failure.
[[noreturn]] void Refuse(const char* what) {
  std::fprintf(stderr, "stand-in %s\n", what);
  std::abort();
}

bool KeyOf(int descriptor, FileKey& key) {
  struct stat status;
  if (fstat(descriptor, &status) != 0) return false;
  key = {status.st_dev, status.st_ino};
  return true;
}

// A zero-terminated copy of the text, LocalFree's to free.
wchar_t* LocalText(const std::wstring& text) {
  auto* copy = new wchar_t[text.size() + 1];
  // The extra character copied is the terminating zero, which readers of the block rely on to find
  // its end.
  std::wmemcpy(copy, text.c_str(), text.size() + 1);
  localMemory.insert(copy);
  return copy;
}

}  // namespace

namespace standin {

// Also frees blocks that LocalFree never got, so pointers obtained before the reset are no longer
// valid.
void ResetSecurity() {
  runningSid = StandardUser();
  runningElevated = false;
  files.clear();
  for (void* memory : localMemory) delete[] static_cast<wchar_t*>(memory);
  localMemory.clear();
}

// Takes effect for later token queries and for files recorded from now on. Owners already recorded
// stay, but a file without a recorded owner is reported as belonging to whichever account is
// running when it is asked about.
void SetRunningAccount(const std::string& sid, bool elevated) {
  runningSid = Utf16Of(sid);
  runningElevated = elevated;
}

// The file has to exist, because its inode is the key to the record. Only the owner changes; the
// descriptor text given at creation is kept.
void SetFileOwner(const std::string& path, const std::string& sid) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) Refuse("SetFileOwner: no such file");
  files[{status.st_dev, status.st_ino}].owner = Utf16Of(sid);
}

// The empty string is returned for a missing file, for a file without a record and for one created
// with a null descriptor, so the result alone does not tell these apart.
std::string SecurityGivenTo(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return "";
  const auto found = files.find({status.st_dev, status.st_ino});
  return found == files.end() ? "" : Utf8Of(found->second.given);
}

// Both fields are overwritten, so a new file whose inode number was used before does not inherit
// the old file's owner or descriptor. The cast works because a descriptor here is zero-terminated
// wide text, as ConvertStringSecurityDescriptorToSecurityDescriptorW hands it out.
void RecordNewFile(int descriptor, const void* securityDescriptor) {
  FileKey key;
  if (!KeyOf(descriptor, key)) return;
  FileSecurity& security = files[key];
  security.owner = runningSid;
  security.given =
      securityDescriptor == nullptr ? L"" : static_cast<const wchar_t*>(securityDescriptor);
}

}  // namespace standin

BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
  if (process != GetCurrentProcess() || access != TOKEN_QUERY || token == nullptr)
    Refuse("OpenProcessToken: only the own process's token, to query it");
  unsigned error = 0;
  if (standin::CallFails(standin::Call::OpenProcessToken, &error)) {
    standin::SetLastError(error);
    return FALSE;
  }
  *token = standin::OpenHandle(standin::KernelObject{standin::HandleKind::Token});
  return TRUE;
}

// Meant to be called twice: first with no buffer, to learn the size from needed, then with a
// buffer of that size. The elevation query has a fixed size and can be made in one call.
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, void* information,
                         DWORD size, LPDWORD needed) {
  if (kind != TokenUser && kind != TokenElevation) Refuse("GetTokenInformation: only user, elevation");
  if (standin::ObjectOf(token, standin::HandleKind::Token) == nullptr || needed == nullptr) {
    standin::SetLastError(6);
    return FALSE;
  }
  unsigned error = 0;
  if (standin::CallFails(standin::Call::GetTokenInformation, &error)) {
    standin::SetLastError(error);
    return FALSE;
  }
  // For TokenUser the size covers the structure and the SID text behind it. A SID of 8 characters,
  // such as "S-1-5-18", adds 9 wide characters because of the terminating zero.
  const size_t sidSize = (runningSid.size() + 1) * sizeof(wchar_t);
  *needed = static_cast<DWORD>(kind == TokenUser ? sizeof(TOKEN_USER) + sidSize
                                                 : sizeof(TOKEN_ELEVATION));
  // The size was stored just before, so the caller has it despite the failure. A null buffer
  // counts as too small whatever size is passed.
  if (information == nullptr || size < *needed) {
    standin::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (kind == TokenElevation) {
    static_cast<TOKEN_ELEVATION*>(information)->TokenIsElevated = runningElevated ? 1 : 0;
    return TRUE;
  }
  // The SID follows the structure in the caller's buffer, as on Windows.
  auto* user = static_cast<TOKEN_USER*>(information);
  // The returned Sid pointer leads into the caller's own buffer: it is good only as long as that
  // buffer lives and is not for LocalFree.
  auto* sid = reinterpret_cast<wchar_t*>(user + 1);
  std::memcpy(sid, runningSid.c_str(), sidSize);
  user->User = SID_AND_ATTRIBUTES{sid, 0};
  return TRUE;
}

// A SID is already kept as text, so converting it means copying it. The copy belongs to the
// caller, who must pass it to LocalFree.
BOOL ConvertSidToStringSidW(PSID sid, LPWSTR* text) {
  if (sid == nullptr || text == nullptr) Refuse("ConvertSidToStringSidW: no SID");
  unsigned error = 0;
  if (standin::CallFails(standin::Call::ConvertSidToStringSidW, &error)) {
    standin::SetLastError(error);
    return FALSE;
  }
  *text = LocalText(static_cast<const wchar_t*>(sid));
  return TRUE;
}

DWORD GetSecurityInfo(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION wanted,
                      PSID* owner, PSID* group, PACL* dacl, PACL* sacl,
                      PSECURITY_DESCRIPTOR* descriptor) {
  if (type != SE_FILE_OBJECT || wanted != OWNER_SECURITY_INFORMATION || owner == nullptr ||
      group != nullptr || dacl != nullptr || sacl != nullptr || descriptor == nullptr)
    Refuse("GetSecurityInfo: only a file's owner");
  standin::KernelObject* file = standin::ObjectOf(object, standin::HandleKind::File);
  // Failures are returned as the result and the last error is not set, unlike in the BOOL calls of
  // this file. 6 is the code for an invalid handle, 5 below for access denied.
  if (file == nullptr) return 6;
  unsigned error = 0;
  if (standin::CallFails(standin::Call::GetSecurityInfo, &error)) return error;
  // The file must have been opened with READ_CONTROL; read access to its contents alone does not
  // let a caller ask for the owner.
  if ((file->access & READ_CONTROL) == 0) return 5;
  FileKey key;
  if (!KeyOf(file->descriptor, key)) return 5;
  // A file without a record or with an empty owner is taken to belong to the running account. The
  // owner pointer is the descriptor's own memory, so the caller frees the descriptor once, after
  // its last use of the owner, and never the owner as well.
  const auto found = files.find(key);
  // The descriptor holds nothing but the owner here.
  *descriptor = LocalText(found == files.end() || found->second.owner.empty()
                              ? runningSid
                              : found->second.owner);
  *owner = *descriptor;
  return 0;
}

BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR text, DWORD revision,
                                                          PSECURITY_DESCRIPTOR* descriptor,
                                                          PULONG size) {
  if (text == nullptr || revision != SDDL_REVISION_1 || descriptor == nullptr ||
      std::wcsncmp(text, L"D:", 2) != 0)
    Refuse("ConvertStringSecurityDescriptorToSecurityDescriptorW: only a DACL");
  unsigned error = 0;
  if (standin::CallFails(standin::Call::ConvertStringSecurityDescriptor, &error)) {
    standin::SetLastError(error);
    return FALSE;
  }
  *descriptor = LocalText(text);
  // The size counts characters including the terminating zero, not bytes: "D:P" gives 4.
  if (size != nullptr) *size = static_cast<unsigned long>(std::wcslen(text) + 1);
  return TRUE;
}

HLOCAL LocalFree(HLOCAL memory) {
  if (memory == nullptr) return nullptr;
  // The pointer leaves the set before it is deleted, so freeing it a second time ends in Refuse
  // instead of a double delete. Null is accepted above and does nothing.
  if (localMemory.erase(memory) == 0) Refuse("LocalFree: not memory that a call handed out");
  delete[] static_cast<wchar_t*>(memory);
  return nullptr;
}
