#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/test_support.h"
#include "log/ansi_text.h"
#include "log/run_log.h"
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
  standin::SetLocalTime(2015, 3, 5, 10, 0, 0);
  WriteLogLine(LogFilePath, "two");

  LogFilePath = L"other\\Quillmore.log";
  WriteLogLine(LogFilePath, "three");

  EXPECT_EQ(ReadFile("logs\\Quillmore.log"),
            std::string("earlier run\r\n") + Stamp + "one\r\n[05.03.2015 at 10:00:00] two\r\n");
  EXPECT_EQ(ReadFile("other\\Quillmore.log"), "[05.03.2015 at 10:00:00] three\r\n");
}

TEST_F(RunLogTest, UnopenableLogEndsWithExitCodeOneAndLeavesNoFile) {
  LogFilePath.clear();
  EXPECT_EXIT(WriteLogLine(LogFilePath, "banner"), ::testing::ExitedWithCode(1), "");

  LogFilePath = L"missing/Quillmore.log";
  EXPECT_EXIT(WriteLogLine(LogFilePath, "banner"), ::testing::ExitedWithCode(1), "");
  EXPECT_FALSE(FileExists("missing"));

  // A directory in the file's place cannot be opened either.
  LogFilePath = L"taken";
  ASSERT_TRUE(std::filesystem::create_directory("taken"));
  EXPECT_EXIT(WriteLogLine(LogFilePath, "banner"), ::testing::ExitedWithCode(1), "");

  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"taken"});

  LogFilePath = L"refused.log";
  standin::FailCalls(standin::Call::CreateFileW, 1, 1, 32);  // ERROR_SHARING_VIOLATION
  EXPECT_EXIT(WriteLogLine(LogFilePath, "banner"), ::testing::ExitedWithCode(1), "");
}

TEST_F(RunLogTest, UnwritableLinesSkippedOnceAskedUntilTheLogIsClosed) {
  SkipUnwritableLogLines();
  LogFilePath = L"missing/Quillmore.log";
  WriteLogLine(LogFilePath, "skipped");
  LogFilePath = L"here.log";
  WriteLogLine(LogFilePath, "written");
  EXPECT_EQ(ReadFile("here.log"), std::string(Stamp) + "written\r\n");
  EXPECT_FALSE(FileExists("missing"));

  CloseRunLog();
  LogFilePath = L"missing/Quillmore.log";
  EXPECT_EXIT(WriteLogLine(LogFilePath, "banner"), ::testing::ExitedWithCode(1), "");
}

TEST_F(RunLogTest, PathInAnyLanguage) {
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
  testing_support::ResetPlatform();
}

TEST_F(RunLogTest, EveryLineIsAppendedUnderTheLockOfItsFileAndReleasesIt) {
  LogFilePath = L"Quillmore.log";
  WriteLogLine(LogFilePath, "one");
  WriteLogLine(LogFilePath, "two");
  // One mutex for the log, taken for each line and kept, as the file, until the log changes or
  // the run ends.
  EXPECT_EQ(standin::MutexNames().size(), 1u);
  EXPECT_EQ(standin::CallCount(standin::Call::WaitForMutex), 2);
  LogFilePath = L"other.log";
  WriteLogLine(LogFilePath, "three");
  ASSERT_EQ(standin::MutexNames().size(), 2u);
  EXPECT_NE(standin::MutexNames()[0], standin::MutexNames()[1]);
  // The file and the lock of the log written last, until the run ends.
  EXPECT_EQ(standin::OpenHandleCount(), 2);
  CloseRunLog();
  EXPECT_EQ(standin::OpenHandleCount(), 0);
}

TEST_F(RunLogTest, RunsNamingOneFileInAnyWayTakeOneLock) {
  ASSERT_TRUE(std::filesystem::create_directory("sub"));
  WriteFile("Quillmore.log", "");
  ASSERT_EQ(link("Quillmore.log", "sub/linked.log"), 0);
  WriteFile("sub/other.log", "");
  // Each path as the first of a run's lines: the lock is found when the log is first opened.
  for (const char* path : {"Quillmore.log", "./Quillmore.log", "sub/../Quillmore.log",
                           "sub//..//Quillmore.log", "sub/linked.log", "sub/other.log"}) {
    LogFilePath = Wide(path);
    WriteLogLine(LogFilePath, path);
    CloseRunLog();
  }
  const std::vector<std::wstring>& names = standin::MutexNames();
  ASSERT_EQ(names.size(), 6u);
  for (size_t run = 1; run < 5; ++run) EXPECT_EQ(names[run], names[0]) << run;
  EXPECT_NE(names[5], names[0]);
}

TEST(LogLockName, NamesTheVolumeAndFileIndexInTheGlobalNamespace) {
  EXPECT_EQ(LogLockNameOf(LogFileIdentity{true, 0x5A00C0DE, 0x1, 0xA721F2}),
            L"Global\\Quillmore.log.5A00C0DE.0000000100A721F2");
  EXPECT_NE(LogLockNameOf(LogFileIdentity{true, 1, 0, 2}), LogLockNameOf(LogFileIdentity{true, 2, 0, 1}));
}

TEST_F(RunLogTest, LineIsWrittenWhenTheLockCannotBeHad) {
  struct Case {
    const char* name;
    standin::Call call;
    unsigned result;
    int waitsAfterwards;  // for the two lines that follow
  };
  const Case cases[] = {
      {"no mutex", standin::Call::CreateMutexW, 5, 2},
      {"abandoned by a run that ended", standin::Call::WaitForMutex, 0x80, 2},
      {"failed wait", standin::Call::WaitForMutex, 0xFFFFFFFF, 2},
      // A holder that never lets go is not waited for again.
      {"timed out", standin::Call::WaitForMutex, 258, 0},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string path = "case" + std::to_string(++number) + ".log";
    LogFilePath = Wide(path);
    standin::FailCalls(c.call, 1, 1, c.result);
    WriteLogLine(LogFilePath, "one");
    const int waits = standin::CallCount(standin::Call::WaitForMutex);
    WriteLogLine(LogFilePath, "two");
    WriteLogLine(LogFilePath, "three");
    EXPECT_EQ(standin::CallCount(standin::Call::WaitForMutex) - waits, c.waitsAfterwards) << c.name;
    const std::string stamp = Stamp;
    EXPECT_EQ(ReadFile(path), stamp + "one\r\n" + stamp + "two\r\n" + stamp + "three\r\n") << c.name;
    CloseRunLog();
    EXPECT_EQ(standin::OpenHandleCount(), 0) << c.name;
  }
}

}  // namespace
