/*
 * Checks the run log's line format, path handling and locking between runs, and the conversion of
 * wide text to ANSI code pages. Most tests point LogFilePath at a file, write through WriteLogLine
 * or WriteLogLines, then compare the file's bytes and the standin layer's counts of system calls.
 * The log carries state from one call to the next: an open file, perhaps a kept lock, and whether
 * it still waits or skips. CloseRunLog ends that state, so the lock tests that loop over cases
 * call it before the next case. OtherRun plays a second run competing for the same locked byte.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/test_support.h"
#include "log/ansi_text.h"
#include "log/run_log.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/standin/control.h"

namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::Stamp;
using testing_support::Wide;
using testing_support::WriteFile;

class RunLogTest : public testing_support::WorkDirectoryTest {};

TEST(TimeStamp, PadsEverythingButTheHourAndYear) {
  struct Case {
    SYSTEMTIME time;
    const char* expected;
  };
  // The numbers follow SYSTEMTIME's field order: year, month, day of week, day, hour, minute,
  // second, milliseconds. So {2015, 3, 0, 5, 9, 7, 4, 0} is 5 March at 9:07:04, and neither the
  // weekday nor the milliseconds reach the text. Year 987 shows that a short year gets no leading
  // zero.
  const Case cases[] = {
      {{2015, 3, 0, 5, 9, 7, 4, 0}, "[05.03.2015 at 9:07:04] "},
      {{2016, 12, 6, 31, 0, 0, 0, 0}, "[31.12.2016 at 0:00:00] "},
      {{2024, 10, 2, 15, 23, 59, 59, 999}, "[15.10.2024 at 23:59:59] "},
      {{987, 1, 0, 1, 10, 0, 9, 0}, "[01.01.987 at 10:00:09] "},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeStampOf(c.time), c.expected);
}

TEST_F(RunLogTest, WritesStampMessageAndCrLfForEveryLineFeed) {
  struct Case {
    std::string message;
    std::string expected;
  };
  const std::string stamp = Stamp;
  // One CR LF ends the message in addition to those made from its own line feeds, so "banner\n"
  // yields two. The stamp comes once per message, not once per line: "second" has none.
  const Case cases[] = {
      {"Registry path found", stamp + "Registry path found\r\n"},
      {"", stamp + "\r\n"},
      {"banner\n", stamp + "banner\r\n\r\n"},
      {"banner\n\n", stamp + "banner\r\n\r\n\r\n"},
      {"first\nsecond", stamp + "first\r\nsecond\r\n"},
      // A carriage return of the message's own is no line end and stays alone.
      {"a\rb", stamp + "a\rb\r\n"},
  };
  int number = 0;
  for (const Case& c : cases) {
    // A fresh file for each case keeps the lines of earlier cases, which would be appended, out of
    // the comparison.
    const std::string path = "case" + std::to_string(++number) + ".log";
    LogFilePath = Wide(path);
    WriteLogLine(LogFilePath, c.message);
    EXPECT_EQ(ReadFile(path), c.expected) << "message: " << c.message;
  }
}

TEST_F(RunLogTest, AppendsToWhatIsThereAndFollowsPathChanges) {
  LogFilePath = L"logs\\Quillmore.log";
  WriteFile("logs\\Quillmore.log", "earlier run\r\n");
  WriteLogLine(LogFilePath, "one");
  // Moving the clock between two lines of one open log shows that the time is read for each line,
  // not once at opening.
  standin::SetLocalTime(2015, 3, 5, 10, 0, 0);
  WriteLogLine(LogFilePath, "two");

  // The path changes without CloseRunLog in between; the next write alone has to notice it and
  // switch files.
  LogFilePath = L"other\\Quillmore.log";
  WriteLogLine(LogFilePath, "three");

  EXPECT_EQ(ReadFile("logs\\Quillmore.log"),
            std::string("earlier run\r\n") + Stamp + "one\r\n[05.03.2015 at 10:00:00] two\r\n");
  EXPECT_EQ(ReadFile("other\\Quillmore.log"), "[05.03.2015 at 10:00:00] three\r\n");
}

TEST_F(RunLogTest, LogThatCannotBeHadAnywhereEndsWithExitCodeOneAndLeavesNoFile) {
  LogFilePath.clear();
  // EXPECT_EXIT runs the statement in a child process, so the exit ends only the child and the
  // log's state here stays as it was.
  EXPECT_EXIT(WriteLogLine(LogFilePath, "banner"), ::testing::ExitedWithCode(1), "");

  // Its folder missing, and the one TEMP names as well.
  setenv("TEMP", "missing/", 1);
  LogFilePath = L"missing/Quillmore.log";
  EXPECT_EXIT(WriteLogLine(LogFilePath, "banner"), ::testing::ExitedWithCode(1), "");
  // The child works in the same directory, so a file or folder it had created on the way to its
  // exit would show up here.
  EXPECT_TRUE(std::filesystem::is_empty(directory));
}

TEST_F(RunLogTest, UnwritableLinesSkippedOnceAskedUntilTheLogIsClosed) {
  setenv("TEMP", "missing/", 1);
  SkipUnwritableLogLines();
  LogFilePath = L"missing/Quillmore.log";
  WriteLogLine(LogFilePath, "skipped");
  // The skipped line is dropped, not saved up: the file checked below holds only "written".
  LogFilePath = L"here.log";
  WriteLogLine(LogFilePath, "written");
  EXPECT_EQ(ReadFile("here.log"), std::string(Stamp) + "written\r\n");
  EXPECT_FALSE(FileExists("missing"));

  // Closing also withdraws the request to skip, so the same unwritable path ends the process
  // again.
  CloseRunLog();
  LogFilePath = L"missing/Quillmore.log";
  EXPECT_EXIT(WriteLogLine(LogFilePath, "banner"), ::testing::ExitedWithCode(1), "");
}

TEST_F(RunLogTest, PathInAnyLanguage) {
  // Cyrillic, Japanese and a character beyond U+FFFF, which takes two UTF-16 units, so no single
  // ANSI code page could carry this name.
  const std::string folder = "Журнал 日本語 \U0001F4E6";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  LogFilePath = Wide(folder + "\\Quillmore.log");
  WriteLogLine(LogFilePath, "one");
  EXPECT_EQ(ReadFile(folder + "\\Quillmore.log"), std::string(Stamp) + "one\r\n");
}

TEST(AnsiText, ConvertsAsTheSystemDoesForTheAnsiFunctions) {
  struct Case {
    unsigned codePage;
    std::wstring text;
    std::string expected;
  };
  // In code page 932 the second byte of a character can be 0x5C, the value of a backslash: U+8868
  // becomes 95 5C. Code searching the converted bytes for separators must allow for that.
  // Half-width katakana take one byte each there.
  const Case cases[] = {
      {1252, L"msiexec.exe /i D:\\pkg\\product.msi", "msiexec.exe /i D:\\pkg\\product.msi"},
      {1252, L"", ""},
      {1252, L"Caf\u00E9 \u20AC \u0152", "Caf\xE9 \x80 \x8C"},
      // A character the code page lacks becomes its default character, one for each unit.
      {1252, L"C:\\\u043F\u0430\u043A\u0435\u0442", "C:\\?????"},
      {1252, Wide("x\U0001F4E6y"), "x??y"},
      {932, L"D:\\\u8868\\\u30BD", "D:\\\x95\x5C\\\x83\x5C"},
      {932, L"\uFF71\uFF72", "\xB1\xB2"},
  };
  for (const Case& c : cases) {
    standin::SetAnsiCodePage(c.codePage);
    EXPECT_EQ(AnsiTextOf(c.text), c.expected) << c.codePage;
  }
  // This test has no fixture, so it puts the platform back itself; code page 932 would otherwise
  // outlast it.
  testing_support::ResetPlatform();
}

TEST_F(RunLogTest, EveryLineIsAppendedUnderTheLockOfItsFileAndReleasesIt) {
  LogFilePath = L"Quillmore.log";
  WriteLogLine(LogFilePath, "one");
  WriteLogLine(LogFilePath, "two");
  EXPECT_EQ(standin::CallCount(standin::Call::LockFileEx), 2);
  EXPECT_EQ(standin::CallCount(standin::Call::UnlockFileEx), 2);
  LogFilePath = L"other.log";
  WriteLogLine(LogFilePath, "three");
  EXPECT_EQ(standin::CallCount(standin::Call::LockFileEx), 3);
  EXPECT_EQ(standin::CallCount(standin::Call::UnlockFileEx), 3);
  // Nothing but the file of the log written last stays open, until the run ends.
  EXPECT_EQ(standin::OpenHandleCount(), 1);
  CloseRunLog();
  EXPECT_EQ(standin::OpenHandleCount(), 0);
  EXPECT_EQ(standin::SleepCount(), 0);
}

TEST_F(RunLogTest, LinesOfOneStepGoInOneWriteUnderOneLock) {
  LogFilePath = L"Quillmore.log";
  WriteLogLine(LogFilePath, "one");
  // The first line has already opened the file, so the difference taken below counts only the
  // writes of the batch.
  const int writes = standin::CallCount(standin::Call::WriteFile);
  // Each element gets its own stamp, while the line feed inside the second one does not start a
  // new one. The braces come out as they are.
  WriteLogLines(LogFilePath, {"Following value found: {code}", "two\nlines"});
  EXPECT_EQ(standin::CallCount(standin::Call::WriteFile) - writes, 1);
  EXPECT_EQ(standin::CallCount(standin::Call::LockFileEx), 2);
  EXPECT_EQ(standin::CallCount(standin::Call::UnlockFileEx), 2);
  const std::string stamp = Stamp;
  EXPECT_EQ(ReadFile("Quillmore.log"), stamp + "one\r\n" + stamp +
                                           "Following value found: {code}\r\n" + stamp +
                                           "two\r\nlines\r\n");
}

// Another run's handle on an existing file, holding the lock's byte (or letting it go).
struct OtherRun {
  HANDLE file = INVALID_HANDLE_VALUE;
  OVERLAPPED byte{};

  explicit OtherRun(const std::string& path) {
    // OPEN_EXISTING means the log file must exist before an OtherRun is built. Sharing everything
    // lets this handle live beside the log's own.
    file = CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA | FILE_READ_DATA,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Together the halves give offset 0x7FFFFFFFFFFFFFFE, far past any real content, so holding
    // the byte does not block the log's data. It has to be the very byte the log locks, or the two
    // would never collide.
    byte.Offset = 0xFFFFFFFE;
    byte.OffsetHigh = 0x7FFFFFFF;
  }
  bool Hold() {
    // Failing at once turns a held lock into a false result; a blocking call would hang the test,
    // as the holder runs on the same thread.
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &byte);
  }
  void LetGo() { UnlockFileEx(file, 0, 1, 0, &byte); }
};

TEST_F(RunLogTest, LockKeptByALineServesTheLinesAfterItUntilOneLetsGo) {
  LogFilePath = L"Quillmore.log";
  WriteLogLine(LogFilePath, "one", LogLock::Keep);
  OtherRun other("Quillmore.log");
  EXPECT_FALSE(other.Hold());
  WriteLogLines(LogFilePath, {"two", "three"}, LogLock::Keep);
  EXPECT_FALSE(other.Hold());
  // Without LogLock::Keep the line releases the lock after writing, including one kept by earlier
  // lines.
  WriteLogLine(LogFilePath, "four");
  EXPECT_TRUE(other.Hold());
  other.LetGo();
  // Taken once by the run, tried three times by the other.
  EXPECT_EQ(standin::CallCount(standin::Call::LockFileEx), 1 + 3);
  EXPECT_EQ(standin::CallCount(standin::Call::UnlockFileEx), 1 + 1);
  const std::string stamp = Stamp;
  EXPECT_EQ(ReadFile("Quillmore.log"),
            stamp + "one\r\n" + stamp + "two\r\n" + stamp + "three\r\n" + stamp + "four\r\n");
  CloseHandle(other.file);
  CloseRunLog();
}

TEST_F(RunLogTest, KeptLockIsLetGoOfWithoutALineToo) {
  struct Case {
    const char* name;
    void (*letGo)();
  };
  // The last case never mentions the lock: moving to another log closes the previous file, and its
  // lock goes with it.
  const Case cases[] = {
      {"let go of", [] { LetGoOfLogLock(); }},
      {"log closed", [] { CloseRunLog(); }},
      {"line for another log", [] { WriteLogLine(L"other.log", "elsewhere"); }},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string path = "case" + std::to_string(++number) + ".log";
    LogFilePath = Wide(path);
    WriteLogLine(LogFilePath, "kept", LogLock::Keep);
    OtherRun other(path);
    EXPECT_FALSE(other.Hold()) << c.name;
    c.letGo();
    EXPECT_TRUE(other.Hold()) << c.name;
    // The lock taken by the successful Hold is not undone by LetGo; it ends with the handle.
    CloseHandle(other.file);
    // Needed for the last case, where other.log is still open; after "log closed" it is a repeated
    // call, which has to be harmless.
    CloseRunLog();
    EXPECT_EQ(standin::OpenHandleCount(), 0) << c.name;
  }
}

TEST_F(RunLogTest, RunsNamingOneFileInAnyWayWaitForOneAnother) {
  ASSERT_TRUE(std::filesystem::create_directory("sub"));
  WriteFile("Quillmore.log", "");
  // A hard link shares no path text with the original, so this case passes only if the lock
  // belongs to the file itself and not to its name.
  ASSERT_EQ(link("Quillmore.log", "sub/linked.log"), 0);
  std::string expected;
  for (const char* path : {"Quillmore.log", "./Quillmore.log", "sub/../Quillmore.log",
                           "sub//..//Quillmore.log", "sub/linked.log"}) {
    SCOPED_TRACE(path);
    OtherRun other("Quillmore.log");
    ASSERT_TRUE(other.Hold());
    // Refused twice, the byte is let go before the third try.
    const int tries = standin::CallCount(standin::Call::LockFileEx);
    // The callback runs inside the run's own third attempt, which lets the other run act in the
    // middle of a wait without a second thread.
    standin::BeforeCall(standin::Call::LockFileEx, 3, [&other] { other.LetGo(); });
    LogFilePath = Wide(path);
    WriteLogLine(LogFilePath, path);
    EXPECT_EQ(standin::CallCount(standin::Call::LockFileEx) - tries, 3);
    expected += std::string(Stamp) + path + "\r\n";
    // Not given up: the next line takes the lock at once.
    WriteLogLine(LogFilePath, "next");
    EXPECT_EQ(standin::CallCount(standin::Call::LockFileEx) - tries, 4);
    expected += std::string(Stamp) + "next\r\n";
    CloseRunLog();
    CloseHandle(other.file);
  }
  EXPECT_EQ(ReadFile("Quillmore.log"), expected);
  EXPECT_EQ(standin::OpenHandleCount(), 0);
}

TEST_F(RunLogTest, HolderThatIsStuckKeepsTheRunWaitingTenSecondsInAllNeverMore) {
  LogFilePath = L"Quillmore.log";
  WriteFile("Quillmore.log", "");
  OtherRun other("Quillmore.log");
  ASSERT_TRUE(other.Hold());
  // The first line waits six seconds, then gets the lock.
  int tries = standin::CallCount(standin::Call::LockFileEx);
  // The first try is refused, six seconds pass before the second, also refused, and the third
  // succeeds. That leaves 10 - 6 = 4 seconds for all later lines together.
  standin::BeforeCall(standin::Call::LockFileEx, 2, [] { standin::AdvanceTickCount(6000); });
  standin::BeforeCall(standin::Call::LockFileEx, 3, [&other] { other.LetGo(); });
  WriteLogLine(LogFilePath, "one");
  EXPECT_EQ(standin::CallCount(standin::Call::LockFileEx) - tries, 3);
  // The second waits the four seconds left, and goes in without it.
  ASSERT_TRUE(other.Hold());
  tries = standin::CallCount(standin::Call::LockFileEx);
  // These four seconds use up the rest, so the second refusal is the last and the line is written
  // while the other run still holds the byte.
  standin::BeforeCall(standin::Call::LockFileEx, 2, [] { standin::AdvanceTickCount(4000); });
  WriteLogLine(LogFilePath, "two");
  EXPECT_EQ(standin::CallCount(standin::Call::LockFileEx) - tries, 2);
  // Later lines do not wait at all.
  WriteLogLine(LogFilePath, "three");
  EXPECT_EQ(standin::CallCount(standin::Call::LockFileEx) - tries, 2);
  const std::string stamp = Stamp;
  EXPECT_EQ(ReadFile("Quillmore.log"), stamp + "one\r\n" + stamp + "two\r\n" + stamp + "three\r\n");
  CloseRunLog();
  CloseHandle(other.file);
}

TEST_F(RunLogTest, LineIsWrittenWhenTheLockCannotBeHad) {
  struct Case {
    const char* name;
    standin::Call call;
    unsigned error;
  };
  const Case cases[] = {
      // No byte-range locks on that file system, or no reading through that handle.
      {"lock not supported", standin::Call::LockFileEx, 50},
      {"lock refused", standin::Call::LockFileEx, 5},
      // A byte that cannot be let go would keep the run's next line waiting.
      {"unlock failed", standin::Call::UnlockFileEx, 158},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string path = "case" + std::to_string(++number) + ".log";
    LogFilePath = Wide(path);
    standin::FailCalls(c.call, 1, 1, c.error);
    WriteLogLine(LogFilePath, "one");
    // Read after the first line, so its own attempt is included and any further one by "two" or
    // "three" would show.
    const int tries = standin::CallCount(standin::Call::LockFileEx);
    WriteLogLine(LogFilePath, "two");
    WriteLogLine(LogFilePath, "three");
    // Not tried again for the run's later lines.
    EXPECT_EQ(standin::CallCount(standin::Call::LockFileEx), tries) << c.name;
    const std::string stamp = Stamp;
    EXPECT_EQ(ReadFile(path), stamp + "one\r\n" + stamp + "two\r\n" + stamp + "three\r\n") << c.name;
    CloseRunLog();
    EXPECT_EQ(standin::OpenHandleCount(), 0) << c.name;
  }
  // These errors are not taken for a byte held by another run, so no case sleeps before writing.
  EXPECT_EQ(standin::SleepCount(), 0);
}

}  // namespace
