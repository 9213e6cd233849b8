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
  CreateProcessA,
  WaitForSingleObject,
  GetExitCodeProcess,
  GetModuleFileNameA,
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

// Clock: a fixed local time until UseRealClock.
void SetLocalTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second);
void UseRealClock();

// Bitness: whether kernel32 exports IsWow64Process and what it answers.
void SetIsWow64Process(bool present, bool answer);
void SetProcessIs64Bit(bool is64Bit);

// Console window: the one GetConsoleWindow returns, and the ShowWindow calls seen.
void SetConsoleWindow(HWND window);
struct ShowWindowRecord {
  HWND window;
  int command;
};
const std::vector<ShowWindowRecord>& ShowWindowCalls();

// ANSI code page: 0 for a single-byte one, or 932 for its double-byte lead bytes.
void SetAnsiCodePage(unsigned codePage);

// Processes.
void SetModuleFileName(const std::string& path);
void SetSystemDirectory(const std::string& path);
struct CreateProcessRecord {
  std::string applicationName;
  std::string commandLine;
  bool processAttributesNull, threadAttributesNull, environmentNull, currentDirectoryNull;
  BOOL inheritHandles;
  DWORD creationFlags;
  STARTUPINFOA startupInfo;
};
const std::vector<CreateProcessRecord>& CreateProcessCalls();
// Exit codes that GetExitCodeProcess reports, one a call, before the real ones.
void ReportExitCodes(const std::vector<DWORD>& codes);
int OpenHandleCount();
int SleepCount();

}  // namespace standin
