#pragma once
// Opening the run log's file for a run, by the rules of the account that runs the program.
#include <string>

#include "../platform/file.h"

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

// A run's log file, open for the whole run.
struct OpenedLog {
  HANDLE file = INVALID_HANDLE_VALUE;
  LogFileIdentity identity;  // for the lock
  DWORD error = 0;           // why there is no file, where that is known
};

// What a guarded run asks of the folder its log is in at most once: whether it is on a share,
// whose own permissions govern there.
struct LogVolume {
  bool remoteKnown = false;
  bool remote = false;
};

// The log at `path` opened to append to, made when missing, or no file. A guarded run opens
// no folder, link (a name surrogate, or one of several hard links of a file), file that it
// cannot open, or, on a local volume keeping access lists, file that another account owns,
// and appends why to `refusal` (in the ANSI code page, as "it is a link"); a file it creates
// is readable by SYSTEM, Administrators and the running account alone. `refusal` stays empty
// when a standard run cannot open the file.
OpenedLog OpenLogFile(const std::wstring& path, const LogAccount& account, LogVolume& volume,
                      std::string& refusal);

// A new file of a guarded run's own at `path`, made with CREATE_NEW so that nothing found at
// the name is opened, followed or changed; no file when it cannot be made, `error` telling why.
OpenedLog CreateOwnLogFile(const std::wstring& path, const LogAccount& account,
                           LogVolume& volume);

// The file that an open handle is open on; not known when the system cannot tell.
LogFileIdentity IdentityOf(HANDLE file);
