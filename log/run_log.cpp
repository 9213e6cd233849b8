#include "run_log.h"

#include <cstdint>
#include <cstdlib>

#include "../platform/file.h"
#include "../platform/sync.h"
#include "../text/decimal.h"

std::wstring LogFilePath;

namespace {

// Lines take milliseconds to append; a run that waits this long for another has met a
// holder that is stuck, and writes to that log without the lock from then on.
constexpr DWORD LogLockTimeout = 10000;
std::wstring logWithLockGivenUp;

std::string TwoDigits(WORD value) {
  const int digits = CountDecimalDigits(value);
  return FormatDecimal(value, digits < 2 ? 2 : digits);
}

// The lock of the log in use stays open from line to line: creating the mutex anew for every
// line would cost about as much again as taking it.
std::wstring lockedLogPath;
HANDLE logLock = nullptr;

HANDLE LockOf(const std::wstring& path) {
  if (logLock == nullptr || path != lockedLogPath) {
    CloseLogLock();
    logLock = CreateMutexW(nullptr, FALSE, LogLockNameOf(path).c_str());
    lockedLogPath = path;
  }
  return logLock;
}

// Taken before a line is appended: on Windows one write to a file opened for appending lands
// at its end whole, but Wine reads the size and then writes there, so two runs could write
// over each other's line. A null lock is none; the line is appended all the same.
HANDLE TakeLogLock(const std::wstring& path) {
  if (path == logWithLockGivenUp) return nullptr;
  const HANDLE lock = LockOf(path);
  if (lock == nullptr) return nullptr;
  const DWORD waited = WaitForSingleObject(lock, LogLockTimeout);
  // An abandoned lock is ours all the same: its holder ended between two lines.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return lock;
  if (waited == WAIT_TIMEOUT)
    logWithLockGivenUp = path;
  else
    CloseLogLock();  // a handle that cannot be waited for is replaced at the next line
  return nullptr;
}

void ReleaseLogLock(HANDLE lock) {
  if (lock != nullptr) ReleaseMutex(lock);
}

// Opened and closed for every line: each line is on disk at once, and a log folder that
// vanishes ends the run at the next line.
bool AppendToLog(const std::wstring& path, const std::string& record) {
  if (path.empty()) return false;
  const HANDLE lock = TakeLogLock(path);
  const HANDLE file =
      CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool opened = file != INVALID_HANDLE_VALUE;
  if (opened) {
    // A line the disk refuses has no other place to go, and ending the run for it would
    // cost the installation itself; the next line's open shows a log that is really gone.
    DWORD written = 0;
    WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    CloseHandle(file);
  }
  ReleaseLogLock(lock);
  return opened;
}

}  // namespace

void CloseLogLock() {
  if (logLock != nullptr) CloseHandle(logLock);
  logLock = nullptr;
  lockedLogPath.clear();
}

std::string TimeStampOf(const SYSTEMTIME& time) {
  return "[" + TwoDigits(time.wDay) + "." + TwoDigits(time.wMonth) + "." +
         DecimalText(time.wYear) + " at " + DecimalText(time.wHour) + ":" +
         TwoDigits(time.wMinute) + ":" + TwoDigits(time.wSecond) + "] ";
}

std::wstring LogLockNameOf(const std::wstring& path) {
  // A mutex name holds no backslash, and the same log may be named in any letter case or with
  // a doubled backslash (a TEMP that ends in one): so the name carries a hash of the path with
  // its ASCII letters folded and backslashes after the first two not repeated. Runs on one
  // machine share it across sessions.
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (size_t at = 0; at < path.size(); ++at) {
    const wchar_t unit = path[at];
    if (unit == L'\\' && at > 1 && path[at - 1] == L'\\') continue;
    const auto folded = static_cast<std::uint64_t>(
        unit >= L'a' && unit <= L'z' ? unit - (L'a' - L'A') : unit) & 0xFFFF;
    hash = (hash ^ folded) * 0x100000001B3u;
  }
  std::wstring name = L"Global\\Quillmore.log.";
  for (int shift = 60; shift >= 0; shift -= 4)
    name += L"0123456789ABCDEF"[(hash >> shift) & 0xF];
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
  if (!AppendToLog(path, record)) std::exit(1);
}
