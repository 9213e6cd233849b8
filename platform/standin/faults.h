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
void ResetSync();
void ResetHandles();
unsigned AnsiCodePage();
}  // namespace standin
