#pragma once
// What tests set and read of the native build's stand-in platform.
#include <functional>
#include <string>
#include <vector>

#include "clock.h"
#include "process.h"
#include "registry.h"

namespace standin {

// Puts every stand-in back to its first state: empty registry, real clock, no faults.
void Reset();

// Calls through which faults can be injected.
enum class Call {
  RegOpenKeyExA,
  RegEnumValueA,
  RegQueryValueExA,
  CreateProcessW,
  WaitForSingleObject,  // on a process
  GetExitCodeProcess,
  GetModuleFileNameW,
  CreateFileW,
  NtCreateFile,  // fails with the NTSTATUS given as its error
  GetFullPathNameW,
  GetTokenInformation,
  GetSecurityInfo,
  FileIdInfo,  // GetFileInformationByHandleEx asked for it; Windows 7 lacks it
  GetFileInformationByHandle,
  GetFileAttributeTagInfo,  // GetFileInformationByHandleEx asked for the reparse tag
  GetFileStandardInfo,      // GetFileInformationByHandleEx asked for the link count
  GetVolumeInformationByHandleW,
  GetDriveTypeW,
  ConvertStringSecurityDescriptor,
  WriteFile,
  LockFileEx,
  UnlockFileEx,
  OpenDescriptionFile,  // _wfopen
  RtlGenRandom,
  GetFileAttributesW,
  OpenProcessToken,
  ConvertSidToStringSidW,
  GetSystemDirectoryW,
  GetConsoleProcessList,
  Count
};
inline constexpr int Forever = -1;
// From the nth call (1-based, counted from now) on, `count` calls fail with `error`.
void FailCalls(Call call, int nth, int count, unsigned error);
// Runs `action` just before the nth call (1-based, counted from now) does its work.
void BeforeCall(Call call, int nth, std::function<void()> action);
int CallCount(Call call);

// Registry: paths are separated by backslashes and compared without regard to case.
void AddRegistryKey(HKEY hive, const std::string& path);
// Adds or replaces a value; its data are stored byte for byte.
void SetRegistryValue(HKEY hive, const std::string& path, const std::string& name,
                      const std::string& data);
// A text value with its terminating zero, as the system stores one.
void SetRegistryText(HKEY hive, const std::string& path, const std::string& name,
                     const std::string& text);
void DeleteRegistryKey(HKEY hive, const std::string& path);
int OpenRegistryKeyCount();
// Opens that asked for anything but the 64-bit view for reading.
int RegistryOpensWithOtherAccess();

// Clock: a fixed local time until UseRealClock; the tick count runs with the host's
// monotonic clock, plus what tests add and what Sleep pauses for (it waits for real only while
// a started process runs).
void SetLocalTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second);
void UseRealClock();
void AdvanceTickCount(DWORD milliseconds);

// Bitness: whether kernel32 exports IsWow64Process and what it answers.
void SetIsWow64Process(bool present, bool answer);
void SetProcessIs64Bit(bool is64Bit);

// Console: how many processes are attached to this one's console (0: it has none), and how
// often FreeConsole was called.
void SetConsoleProcessCount(DWORD count);
int FreeConsoleCount();

// ANSI code page: 1252 (the first state) or 932. Both convert ASCII and their own single
// bytes; 932's double-byte characters only from a small table, any other one aborts.
void SetAnsiCodePage(unsigned codePage);

// UTF-16 code units, one in each wchar_t, to and from UTF-8 (a lone surrogate is kept as its
// three-byte form, so host file names round-trip).
std::wstring Utf16Of(const std::string& utf8);
std::string Utf8Of(const std::wstring& utf16);

// The Windows current directory that GetFullPathNameW resolves against, such as C:\\work; none
// after Reset, and a call without one aborts.
void SetCurrentDirectoryPath(const std::string& path);

// Files: a reparse tag on a host file, served by its file system filter unless opened with
// FILE_FLAG_OPEN_REPARSE_POINT; access rights that a file's access list refuses whoever
// runs (a folder's FILE_ADD_FILE: no file is made in it); what GetDriveTypeW answers for a
// drive ('C' where no current directory was set); whether the volume of every file keeps
// access lists (FAT does not, and keeps no security descriptor given to a file either).
void SetReparseTag(const std::string& path, DWORD tag);
void RefuseAccess(const std::string& path, DWORD rights);
void SetDriveType(char drive, UINT type);
void SetVolumeKeepsAccessLists(bool keeps);
// Another process holds an oplock on the file (a batch or read-handle one) and never
// acknowledges its break: an open that would wait on that break aborts the test.
void HoldOplock(const std::string& path);

// Random source: RtlGenRandom hands out these values (4 bytes each, little-endian) first.
void SetRandomValues(const std::vector<DWORD>& values);

// Renames a folder as Windows does: not while a file in it, or below it, is open (Wine and
// the host allow that). False when refused or failed.
bool MoveFolder(const std::string& from, const std::string& to);

// Accounts, as SIDs in text form. The process runs as `sid`, its token elevated or not; at
// first as a standard user. A file's owner is the account whose run created it, or the one
// set here; a file the test made itself counts as the running account's.
inline constexpr char SystemSid[] = "S-1-5-18";
inline constexpr char AdministratorsSid[] = "S-1-5-32-544";
inline constexpr char StandardUserSid[] = "S-1-5-21-1004336348-1177238915-682003330-1001";
void SetRunningAccount(const std::string& sid, bool elevated);
void SetFileOwner(const std::string& path, const std::string& sid);
// The text of the security descriptor a run gave the file when it created it; empty: none.
std::string SecurityGivenTo(const std::string& path);

// Processes; paths are given in UTF-8.
void SetModuleFileName(const std::string& path);
void SetSystemDirectory(const std::string& path);
struct CreateProcessRecord {
  std::wstring applicationName;
  std::wstring commandLine;
  bool processAttributesNull, threadAttributesNull, environmentNull, currentDirectoryNull;
  BOOL inheritHandles;
  DWORD creationFlags;
  STARTUPINFOW startupInfo;
};
const std::vector<CreateProcessRecord>& CreateProcessCalls();
// Exit codes that GetExitCodeProcess reports, one a call, before the real ones.
void ReportExitCodes(const std::vector<DWORD>& codes);
// Process, thread, file and token handles not closed yet.
int OpenHandleCount();
// What is still open, one entry each: a handle's kind (a file's with its host path), a
// registry key's hive and path.
std::vector<std::string> OpenObjects();
int SleepCount();
// Processes that CreateProcessW started.
int StartedProcessCount();

}  // namespace standin
