#pragma once
// Inside the stand-ins: counts a call, runs its hook, and tells whether it is to fail.
#include "control.h"

namespace standin {
bool CallFails(Call call, unsigned* error);
void SetLastError(unsigned error);
void ResetFaults();
void ResetRegistry();
void ResetProcesses();
void ResetMisc();
void ResetFiles();
void ResetText();
void ResetHandles();
void ResetSecurity();
void ResetRandom();
// A file just created through the file descriptor: its owner is the running account, its
// security descriptor the one given (null: none of its own).
void RecordNewFile(int descriptor, const void* securityDescriptor);
unsigned AnsiCodePage();
// The registry keys open, as "HKCR\\path" or "HKLM\\path".
std::vector<std::string> OpenRegistryKeyNames();
}  // namespace standin
