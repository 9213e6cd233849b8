#include "run_log.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "../platform/clock.h"
#include "../platform/file.h"
#include "../platform/process.h"
#include "../platform/random.h"
#include "../platform/text.h"
#include "../text/decimal.h"
#include "ansi_text.h"

std::wstring LogFilePath;

namespace {

// Lines take milliseconds to append; a run that has waited this long for others, its lines
// together, has met a holder that is stuck, and writes without the lock from then on.
constexpr ULONGLONG LogLockTimeout = 10000;
constexpr DWORD LogLockRetryPause = 1;

// A fresh file's further names, each with digits from the system's random source: folders
// or files planted at names that runs will pick must not stop a run.
constexpr int FreshNamesTried = 100;

// What a run keeps of its log from line to line: the file, open from the run's first line to
// its end, and how its lock has fared.
struct RunLog {
  std::wstring path;  // the log path that the run's lines are given for
  HANDLE file = INVALID_HANDLE_VALUE;
  bool locked = false;       // during a write, or kept by the last one for the lines after it
  ULONGLONG lockWaited = 0;  // milliseconds, all lines together
  bool lockGivenUp = false;

  RunLog() = default;
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;
  // One object for the whole process, so that also the exits from within a line (an
  // unopenable log) close the file, and with it the lock.
  ~RunLog() { Close(); }

  void Close() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    path.clear();
    file = INVALID_HANDLE_VALUE;
    locked = false;
    lockWaited = 0;
    lockGivenUp = false;
  }
};

RunLog runLog;
bool skipUnwritableLines = false;

// Appends the value's eight hexadecimal digits.
void AppendHex(std::wstring& text, DWORD value) {
  for (int shift = 28; shift >= 0; shift -= 4) text += L"0123456789ABCDEF"[(value >> shift) & 0xF];
}

// Appends the value's decimal digits, led by zeros up to `leastDigits`.
std::string& AppendNumber(std::string& text, std::uint32_t value, int leastDigits) {
  const int digits = CountDecimalDigits(value);
  return text += FormatDecimal(value, digits < leastDigits ? leastDigits : digits);
}

// The byte locked for a line: one far beyond any end of the file, which no write reaches.
OVERLAPPED LockedByte() {
  OVERLAPPED byte{};
  byte.Offset = 0xFFFFFFFE;
  byte.OffsetHigh = 0x7FFFFFFF;
  return byte;
}

// Taken before a line is appended: on Windows one write to a file opened for appending lands
// at its end whole, but Wine reads the size and then writes there, so two runs could write
// over each other's line. The lock is a byte of the file itself, so every spelling of its path
// takes the same one and only an account that may open the file can hold it. False: the line
// goes in without it, as where the file cannot be locked at all (a share granting appending
// alone, a file system without byte-range locks).
bool TakeLogLock(RunLog& log) {
  if (log.lockGivenUp) return false;
  OVERLAPPED byte = LockedByte();
  constexpr DWORD Exclusive = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
  bool taken = LockFileEx(log.file, Exclusive, 0, 1, 0, &byte) != FALSE;
  if (taken) return true;
  // Held by another run: tried again after a pause, never waiting on the system, so that no
  // holder can keep a run waiting longer than the timeout.
  const ULONGLONG since = GetTickCount64();
  ULONGLONG waited = 0;
  while (!taken && GetLastError() == ERROR_LOCK_VIOLATION &&
         log.lockWaited + waited < LogLockTimeout) {
    Sleep(LogLockRetryPause);
    taken = LockFileEx(log.file, Exclusive, 0, 1, 0, &byte) != FALSE;
    waited = GetTickCount64() - since;
  }
  log.lockWaited += waited;
  log.lockGivenUp = !taken;
  return taken;
}

void ReleaseLogLock(RunLog& log) {
  OVERLAPPED byte = LockedByte();
  log.locked = false;
  // A byte this run cannot let go of would keep its own next line waiting too.
  if (!UnlockFileEx(log.file, 0, 1, 0, &byte)) log.lockGivenUp = true;
}

// A file of the run's own beside a log it may not use: "Quillmore.20150305-090704.1234.log",
// or with `digits` "Quillmore.20150305-090704.1234.0F3A9C21.log".
std::wstring FreshPathFor(const std::wstring& path, const SYSTEMTIME& now,
                          const std::wstring& digits) {
  std::string name = "Quillmore.";
  AppendNumber(name, now.wYear, 1);
  AppendNumber(name, now.wMonth, 2);
  AppendNumber(name, now.wDay, 2) += '-';
  AppendNumber(name, now.wHour, 2);
  AppendNumber(name, now.wMinute, 2);
  AppendNumber(name, now.wSecond, 2) += '.';
  AppendNumber(name, GetCurrentProcessId(), 1);
  size_t nameStart = path.size();
  while (nameStart > 0 && path[nameStart - 1] != L'\\' && path[nameStart - 1] != L'/') --nameStart;
  std::wstring fresh = path.substr(0, nameStart);
  for (char c : name) fresh += static_cast<wchar_t>(c);
  if (!digits.empty()) fresh.append(L".").append(digits);
  return fresh + L".log";
}

// A name already there (a file, a folder, a link) is taken, as is one where access is denied
// to something found there (a file deleted while open, say). Any other failure, a folder that
// takes no new file above all, would fail for every name in the folder.
bool NameTaken(const std::wstring& path, DWORD error) {
  if (error == ERROR_FILE_EXISTS) return true;
  if (error != ERROR_ACCESS_DENIED) return false;
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD found = GetLastError();
  return found != ERROR_FILE_NOT_FOUND && found != ERROR_PATH_NOT_FOUND;
}

// The run's own file beside `path`: the first name, then names with random digits, never one
// twice. No file when the random source fails or no name can be made.
OpenedLog CreateFreshFile(const std::wstring& path, const SYSTEMTIME& now,
                          const LogAccount& account, LogVolume& volume) {
  std::wstring fresh = FreshPathFor(path, now, L"");
  OpenedLog created = CreateOwnLogFile(fresh, account, volume);
  std::vector<DWORD> drawn;
  // A value drawn again is drawn anew, a bounded number of times: a source that keeps
  // repeating itself is a failing one.
  for (int draws = 0; created.file == INVALID_HANDLE_VALUE && NameTaken(fresh, created.error) &&
                      static_cast<int>(drawn.size()) < FreshNamesTried &&
                      draws < 2 * FreshNamesTried;
       ++draws) {
    DWORD random = 0;
    if (!RtlGenRandom(&random, sizeof random)) break;
    if (std::find(drawn.begin(), drawn.end(), random) != drawn.end()) continue;
    drawn.push_back(random);
    std::wstring digits;
    AppendHex(digits, random);
    fresh = FreshPathFor(path, now, digits);
    created = CreateOwnLogFile(fresh, account, volume);
  }
  return created;
}

// Adds the line that tells why the log at `path` is not used to those of the places tried
// before it.
void AppendNotice(std::string& notices, const SYSTEMTIME& now, const std::wstring& path,
                  const std::string& refusal) {
  notices.append(TimeStampOf(now))
      .append("The run log ")
      .append(AnsiTextOf(path))
      .append(" is not used: ")
      .append(refusal)
      .append(".\r\n");
}

// The log at `path`, or a fresh file beside it where that may not be used; no file when
// neither can be had.
OpenedLog OpenAtOrBeside(const std::wstring& path, const SYSTEMTIME& now,
                         const LogAccount& account, std::string& notices) {
  LogVolume volume;
  std::string refusal;
  const OpenedLog opened = OpenLogFile(path, account, volume, refusal);
  if (opened.file != INVALID_HANDLE_VALUE) return opened;
  AppendNotice(notices, now, path, refusal);
  return CreateFreshFile(path, now, account, volume);
}

// Opens the run's log at its first line; `text` gets what the file is to begin with. Whatever
// is found at the log's name, and whoever runs the program, its lines go to a file of their
// own: a fresh file beside a log that cannot be used, and where no file can be made in that
// folder (missing, or closed to the account), the default log, by the same rules. Each log
// passed over is left as it is, and the file used first tells why, in the order tried.
bool OpenRunLog(RunLog& log, const std::wstring& path, const SYSTEMTIME& now, std::string& text) {
  if (path.empty()) return false;
  LogAccount account;
  if (!FindLogAccount(account)) return false;
  std::string notices;
  OpenedLog opened = OpenAtOrBeside(path, now, account, notices);
  const std::wstring fallbackPath = FallbackLogFilePath(path);
  if (opened.file == INVALID_HANDLE_VALUE && !fallbackPath.empty())
    opened = OpenAtOrBeside(fallbackPath, now, account, notices);
  if (opened.file == INVALID_HANDLE_VALUE) return false;
  text = notices;
  log.path = path;
  log.file = opened.file;
  return true;
}

// Every line through the handle opened at the run's first line: whatever is done to the path
// meanwhile (a link made, the file renamed, replaced or moved with its folder), the lines go
// to the file that was opened. Each write lands at the file's end, as the handle may only
// append.
bool AppendToLog(RunLog& log, const std::wstring& path, const SYSTEMTIME& now,
                 const std::string& record, LogLock after) {
  std::string text;
  if (path != log.path || log.file == INVALID_HANDLE_VALUE) {
    if (log.locked) ReleaseLogLock(log);
    log.Close();
    if (!OpenRunLog(log, path, now, text)) return false;
  }
  text += record;
  if (!log.locked) log.locked = TakeLogLock(log);
  DWORD written = 0;
  const BOOL wrote =
      WriteFile(log.file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  if (log.locked && after == LogLock::LetGo) ReleaseLogLock(log);
  return wrote && written == text.size();
}

}  // namespace

void SkipUnwritableLogLines() { skipUnwritableLines = true; }

void LetGoOfLogLock() {
  if (runLog.locked) ReleaseLogLock(runLog);
}

void CloseRunLog() {
  skipUnwritableLines = false;
  // At once: a closed handle's locks may be let go of only a while later.
  LetGoOfLogLock();
  runLog.Close();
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

std::wstring DefaultLogFilePath() {
  const wchar_t* temp = _wgetenv(L"TEMP");
  return std::wstring(temp == nullptr ? L"" : temp) + LogFileName;
}

std::wstring FallbackLogFilePath(const std::wstring& path) {
  const std::wstring defaultPath = DefaultLogFilePath();
  return path == defaultPath ? L"" : defaultPath;
}

void WriteLogLine(const std::wstring& path, const std::string& message, LogLock after) {
  WriteLogLines(path, {message}, after);
}

void WriteLogLines(const std::wstring& path, std::initializer_list<std::string> messages,
                   LogLock after) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Line ends are written as CR LF by the program itself, so every build writes the same
  // bytes; the lines go in one write, so no other run's line can land inside them.
  const std::string stamp = TimeStampOf(now);
  std::string record;
  for (const std::string& message : messages) {
    record += stamp;
    for (char c : message) {
      if (c == '\n') record += '\r';
      record += c;
    }
    record += "\r\n";
  }
  if (!AppendToLog(runLog, path, now, record, after) && !skipUnwritableLines) std::exit(1);
}
