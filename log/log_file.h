#pragma once
// Opening the run log's file for one line, by the rules of the account that runs the program.
#include <string>

#include "../platform/types.h"

// Who runs the program, as far as its run log is concerned.
struct LogAccount {
  // SYSTEM or an elevated token: a run whose command line other accounts must not read, so
  // its log is neither reached through a link nor taken over from another account.
  bool guarded = false;
  std::wstring sid;  // in text form
};

// False when the process's token cannot be read.
bool FindLogAccount(LogAccount& account);

// The file a log path names, whatever the spelling: its volume and its index on it.
struct LogFileIdentity {
  bool known = false;
  DWORD volumeSerialNumber = 0;
  DWORD fileIndexHigh = 0;
  DWORD fileIndexLow = 0;
};

// The log opened to append to, or INVALID_HANDLE_VALUE when it cannot be opened or, in a
// guarded run, must not be written: a link (a reparse point, or one of several hard links of
// a file) or a file that another account owns. A file that a guarded run creates is readable
// by SYSTEM, Administrators and the running account alone.
HANDLE OpenLogFile(const std::wstring& path, const LogAccount& account);

// The file that an open handle is open on; not known when the system cannot tell.
LogFileIdentity IdentityOf(HANDLE file);
