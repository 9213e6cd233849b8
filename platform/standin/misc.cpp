// Console, bitness and clock.
#include <strings.h>

#include <chrono>
#include <cstring>
#include <ctime>

#include "../bitness.h"
#include "../console.h"
#include "faults.h"

// Answers the Windows console, module lookup and clock calls from a handful of variables that
// tests set. The setters in the standin namespace write those variables, the global functions
// after them read them, and ResetMisc restores the defaults: no console, IsWow64Process present
// and answering true, and the real clock. FreeConsole changes the state too, since a successful
// call leaves no console for later calls.
bool ProcessIs64Bit = false;

namespace {

DWORD consoleProcessCount = 0;
int freeConsoleCalls = 0;
bool isWow64ProcessPresent = true;
bool isWow64ProcessAnswer = true;
bool clockFixed = false;
SYSTEMTIME fixedTime{};
ULONGLONG tickCountAdded = 0;
// Only its address matters: GetModuleHandleA hands it out as the module and GetProcAddress accepts
// no other.
int kernel32Token;

BOOL StandInIsWow64Process(HANDLE process, PBOOL answer) {
  if (process != GetCurrentProcess() || answer == nullptr) return FALSE;
  *answer = isWow64ProcessAnswer ? TRUE : FALSE;
  return TRUE;
}

}  // namespace

namespace standin {

void ResetMisc() {
  consoleProcessCount = 0;
  freeConsoleCalls = 0;
  isWow64ProcessPresent = true;
  isWow64ProcessAnswer = true;
  ProcessIs64Bit = false;
  clockFixed = false;
  // fixedTime needs no reset, because it is read only while clockFixed is set.
  tickCountAdded = 0;
}

void SetLocalTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  clockFixed = true;
  // The third value is the day of the week, which stays 0 whatever the date.
  fixedTime = SYSTEMTIME{year, month, 0, day, hour, minute, second, 0};
}
void UseRealClock() { clockFixed = false; }
void AdvanceTickCount(DWORD milliseconds) { tickCountAdded += milliseconds; }

void SetIsWow64Process(bool present, bool answer) {
  isWow64ProcessPresent = present;
  isWow64ProcessAnswer = answer;
}
void SetProcessIs64Bit(bool is64Bit) { ProcessIs64Bit = is64Bit; }

void SetConsoleProcessCount(DWORD count) { consoleProcessCount = count; }
int FreeConsoleCount() { return freeConsoleCalls; }

}  // namespace standin

DWORD GetConsoleProcessList(LPDWORD processIds, DWORD count) {
  if (processIds == nullptr || count == 0) {
    standin::SetLastError(87);  // ERROR_INVALID_PARAMETER
    return 0;
  }
  unsigned error = 0;
  // Arguments and injected failures come before the console state, so an injected error is
  // reported even when there is no console.
  if (standin::CallFails(standin::Call::GetConsoleProcessList, &error)) {
    standin::SetLastError(error);
    return 0;
  }
  if (consoleProcessCount == 0) {
    standin::SetLastError(6);  // no console: its handle is invalid
    return 0;
  }
  // The ids are made up. With three processes and room for two, 1000 and 1001 are written and 3 is
  // returned, which tells the caller that the buffer was short.
  for (DWORD i = 0; i < consoleProcessCount && i < count; ++i) processIds[i] = 1000 + i;
  return consoleProcessCount;
}

BOOL FreeConsole() {
  // Counted before the check, so calls that fail for want of a console show in FreeConsoleCount
  // too.
  ++freeConsoleCalls;
  if (consoleProcessCount == 0) return FALSE;
  consoleProcessCount = 0;
  return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  if (moduleName != nullptr && strcasecmp(moduleName, "kernel32") == 0) return &kernel32Token;
  return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procedureName) {
  if (module != &kernel32Token || procedureName == nullptr) return nullptr;
  // With presence switched off the lookup gives null, as on a system that lacks the function.
  if (std::strcmp(procedureName, "IsWow64Process") != 0 || !isWow64ProcessPresent) return nullptr;
  return reinterpret_cast<FARPROC>(&StandInIsWow64Process);
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

void GetLocalTime(SYSTEMTIME* time) {
  if (clockFixed) {
    *time = fixedTime;
    return;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  localtime_r(&now, &local);
  *time = SYSTEMTIME{static_cast<WORD>(local.tm_year + 1900), static_cast<WORD>(local.tm_mon + 1),
                     static_cast<WORD>(local.tm_wday), static_cast<WORD>(local.tm_mday),
                     static_cast<WORD>(local.tm_hour), static_cast<WORD>(local.tm_min),
                     static_cast<WORD>(local.tm_sec), 0};
}

ULONGLONG GetTickCount64() {
  // A steady clock never runs backwards and ignores SetLocalTime; only AdvanceTickCount moves the
  // result ahead of it.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) +
         tickCountAdded;
}
