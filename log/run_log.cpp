#include "run_log.h"

#include <cstdlib>

#include "../platform/file.h"
#include "../platform/process.h"
#include "../platform/sync.h"
#include "../text/decimal.h"
#include "ansi_text.h"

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
  // A log path whose file a guarded run may not use, and the file of its own that takes
  // its lines instead.
  std::wstring refused;
  std::wstring replacement;
  LogFileChecks checks;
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

// Appends the value's decimal digits, led by zeros up to `leastDigits`.
std::string& AppendNumber(std::string& text, std::uint32_t value, int leastDigits) {
  const int digits = CountDecimalDigits(value);
  return text += FormatDecimal(value, digits < leastDigits ? leastDigits : digits);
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

// A file of the run's own beside a log it may not use: "Quillmore.20150305-090704.1234.log".
std::wstring ReplacementPathFor(const std::wstring& path, const SYSTEMTIME& now) {
  std::string name = "Quillmore.";
  AppendNumber(name, now.wYear, 1);
  AppendNumber(name, now.wMonth, 2);
  AppendNumber(name, now.wDay, 2) += '-';
  AppendNumber(name, now.wHour, 2);
  AppendNumber(name, now.wMinute, 2);
  AppendNumber(name, now.wSecond, 2) += '.';
  AppendNumber(name, GetCurrentProcessId(), 1) += ".log";
  size_t nameStart = path.size();
  while (nameStart > 0 && path[nameStart - 1] != L'\\' && path[nameStart - 1] != L'/') --nameStart;
  std::wstring replacement = path.substr(0, nameStart);
  for (char c : name) replacement += static_cast<wchar_t>(c);
  return replacement;
}

// Opened and closed for every line: each line is on disk at once, and a log folder that
// vanishes ends the run at the next line.
bool AppendToLog(RunLog& log, const std::wstring& path, const SYSTEMTIME& now,
                 const std::string& record) {
  if (path.empty()) return false;
  if (!log.accountKnown) {
    if (!FindLogAccount(log.account)) return false;
    log.accountKnown = true;
  }
  std::wstring target = path == log.refused ? log.replacement : path;
  std::string text;
  DWORD disposition = OPEN_ALWAYS;
  HANDLE file;
  for (;;) {
    std::string refusal;
    file = OpenLogFile(target, log.account, log.checks, disposition, refusal);
    if (file != INVALID_HANDLE_VALUE) break;
    // Nowhere else to go: a standard run's log, or a file of the run's own, unusable.
    if (refusal.empty() || disposition == CREATE_NEW) return false;
    // A planted file or link must not stop the run: the rest of it goes to a new file,
    // whose first line tells why, and the file found is left as evidence.
    text.append(TimeStampOf(now))
        .append("The run log ")
        .append(AnsiTextOf(target))
        .append(" is not used: ")
        .append(refusal)
        .append(".\r\n");
    target = ReplacementPathFor(target, now);
    disposition = CREATE_NEW;
  }
  if (disposition == CREATE_NEW) {
    log.refused = path;
    log.replacement = target;
  }
  text += record;
  const HANDLE lock = TakeLogLock(log, target, file);
  // A line the disk refuses has no other place to go, and ending the run for it would
  // cost the installation itself; the next line's open shows a log that is really gone.
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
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
  runLog.refused.clear();
  runLog.checks = LogFileChecks{};
  runLog.path.clear();  // the next line's log is taken as new
}

std::string TimeStampOf(const SYSTEMTIME& time) {
  std::string stamp = "[";
  AppendNumber(stamp, time.wDay, 2) += '.';
  AppendNumber(stamp, time.wMonth, 2) += '.';
  AppendNumber(stamp, time.wYear, 1) += " at ";
  AppendNumber(stamp, time.wHour, 1) += ':';
  AppendNumber(stamp, time.wMinute, 2) += ':';
  return AppendNumber(stamp, time.wSecond, 2) += "] ";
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
  // Line ends are written as CR LF by the program itself, so every build writes the same
  // bytes; the whole line goes in one write, so no other run's line can land inside it.
  std::string record = TimeStampOf(now);
  for (char c : message) {
    if (c == '\n') record += '\r';
    record += c;
  }
  record += "\r\n";
  if (!AppendToLog(runLog, path, now, record) && !skipUnwritableLines) std::exit(1);
}
