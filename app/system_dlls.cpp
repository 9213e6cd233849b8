#include "system_dlls.h"

#include "../platform/process.h"

void LoadDllsFromSystemDirectoryOnly() {
  // Looked up: Windows 7 has it only with its 2011 loader update. Without it, each explicit
  // load names the system directory itself.
  using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
  const FARPROC procedure =
      GetProcAddress(GetModuleHandleA("kernel32"), "SetDefaultDllDirectories");
  if (procedure != nullptr)
    reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<void*>(procedure))(
        LOAD_LIBRARY_SEARCH_SYSTEM32);
}
