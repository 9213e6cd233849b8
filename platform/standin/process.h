#pragma once
#include "types.h"

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
};

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};

inline constexpr DWORD STARTF_USESHOWWINDOW = 1;
inline constexpr WORD SW_SHOWDEFAULT = 10;
inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD STILL_ACTIVE = 259;

inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;

// Starts lpApplicationName for real with one argument: the whole command line text, in UTF-8.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, void* processAttributes,
                    void* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    void* environment, LPCWSTR currentDirectory, STARTUPINFOW* startupInfo,
                    PROCESS_INFORMATION* processInformation);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
void Sleep(DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);
DWORD GetLastError();
// The host's process ID.
DWORD GetCurrentProcessId();
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
// Only the Windows entry point asks; tests hand the driver its command line themselves.
LPWSTR GetCommandLineW();
