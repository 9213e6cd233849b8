// Console window, bitness, clock, file existence and the ANSI code page's character search.
#include <sys/stat.h>
#include <strings.h>

#include <cstring>
#include <ctime>

#include "../bitness.h"
#include "../console.h"
#include "../file.h"
#include "faults.h"

bool ProcessIs64Bit = false;

namespace {

HWND consoleWindow = nullptr;
std::vector<standin::ShowWindowRecord> showWindowCalls;
bool isWow64ProcessPresent = true;
bool isWow64ProcessAnswer = true;
bool clockFixed = false;
SYSTEMTIME fixedTime{};
unsigned ansiCodePage = 0;
int kernel32Token;

BOOL StandInIsWow64Process(HANDLE process, PBOOL answer) {
  if (process != GetCurrentProcess() || answer == nullptr) return FALSE;
  *answer = isWow64ProcessAnswer ? TRUE : FALSE;
  return TRUE;
}

bool IsLeadByte(unsigned char byte) {
  return ansiCodePage == 932 && ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
}

}  // namespace

namespace standin {

void ResetMisc() {
  consoleWindow = nullptr;
  showWindowCalls.clear();
  isWow64ProcessPresent = true;
  isWow64ProcessAnswer = true;
  ProcessIs64Bit = false;
  clockFixed = false;
  ansiCodePage = 0;
}

void SetLocalTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  clockFixed = true;
  fixedTime = SYSTEMTIME{year, month, 0, day, hour, minute, second, 0};
}
void UseRealClock() { clockFixed = false; }

void SetIsWow64Process(bool present, bool answer) {
  isWow64ProcessPresent = present;
  isWow64ProcessAnswer = answer;
}
void SetProcessIs64Bit(bool is64Bit) { ProcessIs64Bit = is64Bit; }

void SetConsoleWindow(HWND window) { consoleWindow = window; }
const std::vector<ShowWindowRecord>& ShowWindowCalls() { return showWindowCalls; }

void SetAnsiCodePage(unsigned codePage) { ansiCodePage = codePage; }

}  // namespace standin

HWND GetConsoleWindow() { return consoleWindow; }

BOOL ShowWindow(HWND window, int command) {
  showWindowCalls.push_back({window, command});
  return window != nullptr ? TRUE : FALSE;
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  if (moduleName != nullptr && strcasecmp(moduleName, "kernel32") == 0) return &kernel32Token;
  return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procedureName) {
  if (module != &kernel32Token || procedureName == nullptr) return nullptr;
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
  localtime_r(&now, &local);
  *time = SYSTEMTIME{static_cast<WORD>(local.tm_year + 1900), static_cast<WORD>(local.tm_mon + 1),
                     static_cast<WORD>(local.tm_wday), static_cast<WORD>(local.tm_mday),
                     static_cast<WORD>(local.tm_hour), static_cast<WORD>(local.tm_min),
                     static_cast<WORD>(local.tm_sec), 0};
}

BOOL PathFileExistsA(LPCSTR path) {
  struct stat status;
  return path != nullptr && stat(path, &status) == 0 ? TRUE : FALSE;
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
