#pragma once
// Opening the run log's file for one line, by the rules of the account that runs the program.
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

// What a guarded run learnt of the file at one path, so that later lines check only what a
// run can cheaply see change: links and attributes. The owner is read when the run first
// opens the file: telling on each line whether the path still leads to that file
// (FileIdInfo) costs under Wine as much as reading the owner again.
struct LogFileChecks {
  std::wstring path;    // the path these hold for
  bool remote = false;  // on a share, whose own permissions govern
  bool accepted = false;
};

// The log opened to append to (`disposition` OPEN_ALWAYS, or CREATE_NEW for a file of the
// run's own), or INVALID_HANDLE_VALUE. A guarded run writes to no folder, link (a name
// surrogate, or one of several hard links of a file), file that it cannot open, or, on a
// local volume keeping access lists, file that another account owns, and appends why to
// `refusal` (in the ANSI code page, as "it is a link"); a file it creates there is readable
// by SYSTEM, Administrators and the running account alone. `refusal` stays empty when a
// standard run cannot open the file.
HANDLE OpenLogFile(const std::wstring& path, const LogAccount& account, LogFileChecks& checks,
                   DWORD disposition, std::string& refusal);

// The file that an open handle is open on; not known when the system cannot tell.
LogFileIdentity IdentityOf(HANDLE file);
