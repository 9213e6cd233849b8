#pragma once
// Windows only: the first thing each program does.

// From now on, DLLs that the process loads come from the system directory alone, not from
// the folder the program lies in (a Downloads folder, a package share) nor the current one.
void LoadDllsFromSystemDirectoryOnly();
