// The second floor: an empty program that loads the DLLs the program imports. Opening one
// registry key keeps advapi32 in its import table, so what a run pays for loading it (and the
// DLLs it brings) falls on this floor too; one call into ntdll keeps that import as well.
#include <windows.h>
#include <winternl.h>

int wmain() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    RegCloseKey(key);
  }
  return static_cast<int>(RtlNtStatusToDosError(0));
}
