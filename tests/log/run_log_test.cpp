#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/test_support.h"
#include "log/run_log.h"
#include "platform/standin/control.h"

namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::Stamp;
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
    LogFilePath = "case" + std::to_string(++number) + ".log";
    WriteLogLine(LogFilePath, c.message);
    EXPECT_EQ(ReadFile(LogFilePath), c.expected) << "message: " << c.message;
  }
}

TEST_F(RunLogTest, AppendsToWhatIsThereAndFollowsPathChanges) {
  LogFilePath = "logs\\Quillmore.log";
  WriteFile(LogFilePath, "earlier run\r\n");
  WriteLogLine(LogFilePath, "one");
  standin::SetLocalTime(2015, 3, 5, 10, 0, 0);
  WriteLogLine(LogFilePath, "two");

  LogFilePath = "other\\Quillmore.log";
  WriteLogLine(LogFilePath, "three");

  EXPECT_EQ(ReadFile("logs\\Quillmore.log"),
            std::string("earlier run\r\n") + Stamp + "one\r\n[05.03.2015 at 10:00:00] two\r\n");
  EXPECT_EQ(ReadFile("other\\Quillmore.log"), "[05.03.2015 at 10:00:00] three\r\n");
}

TEST_F(RunLogTest, UnopenableLogEndsWithExitCodeOneAndLeavesNoFile) {
  LogFilePath.clear();
  EXPECT_EXIT(WriteLogLine(LogFilePath, "banner"), ::testing::ExitedWithCode(1), "");

  LogFilePath = "missing/Quillmore.log";
  EXPECT_EXIT(WriteLogLine(LogFilePath, "banner"), ::testing::ExitedWithCode(1), "");
  EXPECT_FALSE(FileExists("missing"));

  // A directory in the file's place cannot be opened either.
  LogFilePath = "taken";
  ASSERT_TRUE(std::filesystem::create_directory("taken"));
  EXPECT_EXIT(WriteLogLine(LogFilePath, "banner"), ::testing::ExitedWithCode(1), "");

  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"taken"});
}

}  // namespace
