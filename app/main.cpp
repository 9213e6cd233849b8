#include "../platform/process.h"
#include "driver.h"
#include "system_dlls.h"

// The wide entry point: the C runtime splits the UTF-16 command line by the same rules as the
// narrow one, without a detour through the ANSI code page. The installer gets the command
// line itself, as it was written.
int wmain(int argc, wchar_t** argv) {
  LoadDllsFromSystemDirectoryOnly();
  return RunQuillmore(argc, argv, GetCommandLineW());
}
