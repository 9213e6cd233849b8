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

// A run's log file, open for the whole run.
struct OpenedLog {
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD error = 0;  // why there is no file, where that is known
};

// What a guarded run asks of the folder its log is in at most once: whether it is on a share,
// whose own permissions govern there.
struct LogVolume {
  bool remoteKnown = false;
  bool remote = false;
};

// The log at `path` opened to append to and to lock, made when missing; or no file, and why
// appended to `refusal` (in the ANSI code page, as "it is a folder"). A standard run opens the
// file that a link at the name leads to, as ever. A guarded run opens no folder, link (a name
// surrogate, or one of several hard links of a file), file that it cannot open, or, on a local
// volume keeping access lists, file that another account owns. Either makes a missing log as
// CreateOwnLogFile does, never through a link at the name.
OpenedLog OpenLogFile(const std::wstring& path, const LogAccount& account, LogVolume& volume,
                      std::string& refusal);

// A new file at `path`, made with CREATE_NEW and FILE_FLAG_OPEN_REPARSE_POINT so that nothing
// found at the name (a file, a folder, a link of any kind) is opened, followed or changed; a
// guarded run's is readable by SYSTEM, Administrators and the running account alone. No file
// when it cannot be made, `error` telling why.
OpenedLog CreateOwnLogFile(const std::wstring& path, const LogAccount& account,
                           LogVolume& volume);
