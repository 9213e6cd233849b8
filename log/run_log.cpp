#include "run_log.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "../platform/file.h"
#include "../platform/process.h"
#include "../platform/random.h"
#include "../platform/sync.h"
#include "../text/decimal.h"
#include "ansi_text.h"

std::wstring LogFilePath;

namespace {

// Lines take milliseconds to append; a run that waits this long for another has met a
// holder that is stuck, and writes to that log without the lock from then on.
constexpr DWORD LogLockTimeout = 10000;

// A fresh file's further names, each with digits from the system's random source: folders
// or files planted at names that runs will pick must not stop a run.
constexpr int FreshNamesTried = 100;

// What a run keeps of its log from line to line: the file, open from the run's first line to
// its end, and its lock. Creating the mutex anew for every line would cost about as much
// again as taking it.
struct RunLog {
  std::wstring path;  // the log path that the run's lines are given for
  OpenedLog opened;
  HANDLE lock = nullptr;
  bool lockGivenUp = false;

  RunLog() = default;
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;
  // One object for the whole process, so that also the exits from within a line (an
  // unopenable log, an unopenable description file) close the file and the lock.
  ~RunLog() { Close(); }

  void Close() {
    if (opened.file != INVALID_HANDLE_VALUE) CloseHandle(opened.file);
    if (lock != nullptr) CloseHandle(lock);
    path.clear();
    opened = OpenedLog{};
    lock = nullptr;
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

// Taken before a line is appended: on Windows one write to a file opened for appending lands
// at its end whole, but Wine reads the size and then writes there, so two runs could write
// over each other's line. The lock belongs to the file, found when the run opened it, so
// every spelling of its path takes the same one. A null lock is none; the line is appended
// all the same.
HANDLE TakeLogLock(RunLog& log) {
  if (log.lockGivenUp || !log.opened.identity.known) return nullptr;
  if (log.lock == nullptr)
    log.lock = CreateMutexW(nullptr, FALSE, LogLockNameOf(log.opened.identity).c_str());
  if (log.lock == nullptr) return nullptr;
  const DWORD waited = WaitForSingleObject(log.lock, LogLockTimeout);
  // Abandoned: its holder ended while appending a line (the lock is released after each).
  // That line went in with one write, so it is whole or missing, unless the write was cut
  // short (a full disk, a share gone): then ours goes on at its end, not on a line of its own.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return log.lock;
  if (waited == WAIT_TIMEOUT) {
    log.lockGivenUp = true;
  } else {
    CloseHandle(log.lock);  // a handle that cannot be waited for is replaced at the next line
    log.lock = nullptr;
  }
  return nullptr;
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

// A name already there (a file, a folder, a link) is taken; any other failure would fail for
// every name in the folder.
bool NameTaken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ACCESS_DENIED; }

// The run's own file beside `path`: the first name, then names with random digits, never one
// twice. No file when the random source fails or no name can be made.
OpenedLog CreateFreshFile(const std::wstring& path, const SYSTEMTIME& now,
                          const LogAccount& account, LogVolume& volume) {
  OpenedLog created = CreateOwnLogFile(FreshPathFor(path, now, L""), account, volume);
  std::vector<DWORD> drawn;
  // A value drawn again is drawn anew, a bounded number of times: a source that keeps
  // repeating itself is a failing one.
  for (int draws = 0; created.file == INVALID_HANDLE_VALUE && NameTaken(created.error) &&
                      static_cast<int>(drawn.size()) < FreshNamesTried &&
                      draws < 2 * FreshNamesTried;
       ++draws) {
    DWORD random = 0;
    if (!RtlGenRandom(&random, sizeof random)) break;
    if (std::find(drawn.begin(), drawn.end(), random) != drawn.end()) continue;
    drawn.push_back(random);
    std::wstring digits;
    AppendHex(digits, random);
    created = CreateOwnLogFile(FreshPathFor(path, now, digits), account, volume);
  }
  return created;
}

// Opens the run's log at its first line; `text` gets what the file is to begin with. A
// planted file or link must not stop a guarded run: its lines go to a new file, whose first
// line tells why, and the file found is left as evidence.
bool OpenRunLog(RunLog& log, const std::wstring& path, const SYSTEMTIME& now, std::string& text) {
  if (path.empty()) return false;
  LogAccount account;
  if (!FindLogAccount(account)) return false;
  LogVolume volume;
  std::string refusal;
  OpenedLog opened = OpenLogFile(path, account, volume, refusal);
  // Nowhere else to go: a standard run's log unusable.
  if (opened.file == INVALID_HANDLE_VALUE && refusal.empty()) return false;
  if (opened.file == INVALID_HANDLE_VALUE) {
    opened = CreateFreshFile(path, now, account, volume);
    if (opened.file == INVALID_HANDLE_VALUE) return false;
    text.append(TimeStampOf(now))
        .append("The run log ")
        .append(AnsiTextOf(path))
        .append(" is not used: ")
        .append(refusal)
        .append(".\r\n");
  }
  log.path = path;
  log.opened = opened;
  return true;
}

// Every line through the handle opened at the run's first line: whatever is done to the path
// meanwhile (a link made, the file renamed, replaced or moved with its folder), the lines go
// to the file that was checked. Each write lands at the file's end, as the handle may only
// append.
bool AppendToLog(RunLog& log, const std::wstring& path, const SYSTEMTIME& now,
                 const std::string& record) {
  std::string text;
  if (path != log.path || log.opened.file == INVALID_HANDLE_VALUE) {
    log.Close();
    if (!OpenRunLog(log, path, now, text)) return false;
  }
  text += record;
  const HANDLE lock = TakeLogLock(log);
  DWORD written = 0;
  const BOOL wrote = WriteFile(log.opened.file, text.data(), static_cast<DWORD>(text.size()),
                               &written, nullptr);
  if (lock != nullptr) ReleaseMutex(lock);
  return wrote && written == text.size();
}

}  // namespace

void SkipUnwritableLogLines() { skipUnwritableLines = true; }

void CloseRunLog() {
  skipUnwritableLines = false;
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
