#include "run_log.h"

#include <cstdlib>

#include "../platform/file.h"
#include "../platform/sync.h"
#include "../text/decimal.h"

std::wstring LogFilePath;

namespace {

// Lines take milliseconds to append; a run that waits this long for another has met a
// holder that is stuck, and writes to that log without the lock from then on.
constexpr DWORD LogLockTimeout = 10000;

// What a run keeps of its log from line to line. The lock stays open: creating the mutex
// anew for every line would cost about as much again as taking it.
struct RunLog {
  bool accountKnown = false;
  LogAccount account;
  std::wstring path;  // the log that `identity` and `lock` belong to
  LogFileIdentity identity;
  HANDLE lock = nullptr;
  bool lockGivenUp = false;

  RunLog() = default;
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;
  // One object for the whole process, so that also the exits from within a line (an
  // unopenable log, an unopenable description file) close the lock.
  ~RunLog() { CloseLock(); }

  void CloseLock() {
    if (lock != nullptr) CloseHandle(lock);
    lock = nullptr;
  }
};

RunLog runLog;
bool skipUnwritableLines = false;

std::string TwoDigits(WORD value) {
  const int digits = CountDecimalDigits(value);
  return FormatDecimal(value, digits < 2 ? 2 : digits);
}

// Taken before a line is appended: on Windows one write to a file opened for appending lands
// at its end whole, but Wine reads the size and then writes there, so two runs could write
// over each other's line. The lock belongs to the file, found when the run first opens it
// by that path, so every spelling of its path takes the same one. A null lock is none; the
// line is appended all the same.
HANDLE TakeLogLock(RunLog& log, const std::wstring& path, HANDLE file) {
  if (path != log.path) {
    log.CloseLock();
    log.path = path;
    log.identity = IdentityOf(file);
    log.lockGivenUp = false;
  }
  if (log.lockGivenUp || !log.identity.known) return nullptr;
  if (log.lock == nullptr)
    log.lock = CreateMutexW(nullptr, FALSE, LogLockNameOf(log.identity).c_str());
  if (log.lock == nullptr) return nullptr;
  const DWORD waited = WaitForSingleObject(log.lock, LogLockTimeout);
  // Abandoned: its holder ended while appending a line (the lock is released after each).
  // That line went in with one write, so it is whole or missing, unless the write was cut
  // short (a full disk, a share gone): then ours goes on at its end, not on a line of its own.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return log.lock;
  if (waited == WAIT_TIMEOUT)
    log.lockGivenUp = true;
  else
    log.CloseLock();  // a handle that cannot be waited for is replaced at the next line
  return nullptr;
}

// Opened and closed for every line: each line is on disk at once, and a log folder that
// vanishes ends the run at the next line.
bool AppendToLog(RunLog& log, const std::wstring& path, const std::string& record) {
  if (path.empty()) return false;
  if (!log.accountKnown) {
    if (!FindLogAccount(log.account)) return false;
    log.accountKnown = true;
  }
  const HANDLE file = OpenLogFile(path, log.account);
  if (file == INVALID_HANDLE_VALUE) return false;
  const HANDLE lock = TakeLogLock(log, path, file);
  // A line the disk refuses has no other place to go, and ending the run for it would
  // cost the installation itself; the next line's open shows a log that is really gone.
  DWORD written = 0;
  WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  if (lock != nullptr) ReleaseMutex(lock);
  CloseHandle(file);
  return true;
}

void AppendHex(std::wstring& text, DWORD value) {
  for (int shift = 28; shift >= 0; shift -= 4) text += L"0123456789ABCDEF"[(value >> shift) & 0xF];
}

}  // namespace

void SkipUnwritableLogLines() { skipUnwritableLines = true; }

void CloseRunLog() {
  skipUnwritableLines = false;
  runLog.CloseLock();
  runLog.accountKnown = false;
  runLog.path.clear();  // the next line's log is taken as new
}

std::string TimeStampOf(const SYSTEMTIME& time) {
  return "[" + TwoDigits(time.wDay) + "." + TwoDigits(time.wMonth) + "." +
         DecimalText(time.wYear) + " at " + DecimalText(time.wHour) + ":" +
         TwoDigits(time.wMinute) + ":" + TwoDigits(time.wSecond) + "] ";
}

std::wstring LogLockNameOf(const LogFileIdentity& identity) {
  // Runs on one machine share it across sessions.
  std::wstring name = L"Global\\Quillmore.log.";
  AppendHex(name, identity.volumeSerialNumber);
  name += L'.';
  AppendHex(name, identity.fileIndexHigh);
  AppendHex(name, identity.fileIndexLow);
  return name;
}

void WriteLogLine(const std::wstring& path, const std::string& message) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  const std::string line = TimeStampOf(now) + message + "\n";
  // Line ends are written as CR LF by the program itself, so every build writes the same
  // bytes; the whole line goes in one write, so no other run's line can land inside it.
  std::string record;
  record.reserve(line.size() + 8);
  for (char c : line) {
    if (c == '\n') record += '\r';
    record += c;
  }
  if (!AppendToLog(runLog, path, record) && !skipUnwritableLines) std::exit(1);
}
