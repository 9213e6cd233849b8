#include "../platform/process.h"
#include "driver.h"
#include "system_dlls.h"

// The command line is read as msiexec reads it, not as the C runtime splits it, and the
// installer gets it as it was written: the C runtime's arguments are not used.
int wmain(int, wchar_t**) {
  LoadDllsFromSystemDirectoryOnly();
  return RunQuillmore(GetCommandLineW());
}
