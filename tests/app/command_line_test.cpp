#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/test_support.h"
#include "app/command_line.h"
#include "log/run_log.h"
#include "platform/standin/control.h"

namespace {

using testing_support::Arguments;

class CommandLineTest : public testing_support::WorkDirectoryTest {};

struct Case {
  const char* name;
  Arguments arguments;  // the program path first
  std::string parameters;
  std::string logFilePath;  // empty: no log option seen
};

TEST_F(CommandLineTest, BuildsParametersAndPicksTheLogPath) {
  Case cases[] = {
      {"typical run",
       {"setup.exe", "/i", "D:\\pkg\\product.msi", "/qn", "/l*v", "E:\\Logs\\setup.log"},
       "msiexec.exe /i D:\\pkg\\product.msi /qn /l*v E:\\Logs\\setup.log",
       "E:\\Logs\\Quillmore.log"},
      {"no arguments", {"setup.exe"}, "msiexec.exe", ""},
      {"blank makes quotes, also for the log path",
       {"setup.exe", "/L", "E:\\My Logs\\setup.log"},
       "msiexec.exe /L \"E:\\My Logs\\setup.log\"",
       "E:\\My Logs\\Quillmore.log"},
      {"property with a blank quoted whole",
       {"setup.exe", "TARGETDIR=D:\\Program Files\\App"},
       "msiexec.exe \"TARGETDIR=D:\\Program Files\\App\"",
       ""},
      {"own double quotes are not escaped",
       {"setup.exe", "say \"hi\" there"},
       "msiexec.exe \"say \"hi\" there\"",
       ""},
      {"empty argument adds one space", {"setup.exe", "/i", "", "/qn"}, "msiexec.exe /i  /qn", ""},
      {"tab is no blank", {"setup.exe", "A=x\ty"}, "msiexec.exe A=x\ty", ""},
      {"log option last", {"setup.exe", "/qn", "/L"}, "msiexec.exe /qn /L", "\\Quillmore.log"},
      {"log path without backslash",
       {"setup.exe", "/l*v", "setup.log"},
       "msiexec.exe /l*v setup.log",
       "\\Quillmore.log"},
      {"log path ending in a backslash",
       {"setup.exe", "/l", "E:\\Logs\\"},
       "msiexec.exe /l E:\\Logs\\",
       "E:\\Logs\\Quillmore.log"},
      {"last log option wins, all passed on",
       {"setup.exe", "/l*v", "E:\\Logs\\a.log", "/L", "E:\\Other\\b.log"},
       "msiexec.exe /l*v E:\\Logs\\a.log /L E:\\Other\\b.log",
       "E:\\Other\\Quillmore.log"},
      {"log option after a log option is one in turn",
       {"setup.exe", "/l", "/L*V", "F:\\x\\y.log"},
       "msiexec.exe /l /L*V F:\\x\\y.log",
       "F:\\x\\Quillmore.log"},
      {"forward-slash paths are no log options",
       {"setup.exe", "/i", "D:/pkg/local.msi", "TARGETDIR=C:/logs", "G:\\x\\y"},
       "msiexec.exe /i D:/pkg/local.msi TARGETDIR=C:/logs G:\\x\\y",
       ""},
  };
  for (Case& c : cases) {
    LogFilePath.clear();
    EXPECT_EQ(BuildInstallerParameters(c.arguments.Count(), c.arguments.Values()), c.parameters)
        << c.name;
    EXPECT_EQ(LogFilePath, c.logFilePath) << c.name;
  }
}

TEST_F(CommandLineTest, NoArgumentsAtAll) {
  char* none[] = {nullptr};
  EXPECT_EQ(BuildInstallerParameters(0, none), "msiexec.exe");
  EXPECT_EQ(LogFilePath, "");
}

TEST(LogOption, OnlySwitchesThatBeginWithSlashL) {
  for (const char* option : {"/l", "/L", "/l*v", "/lv*x", "/L*V", "/log", "/L+"})
    EXPECT_TRUE(IsLogOption(option)) << option;
  for (const char* other : {"/qn", "/i", "/x", "", "l", "-l", "D:/pkg/local.msi", "E:/Logs/setup.log",
                            "TARGETDIR=C:/logs", "x/L"})
    EXPECT_FALSE(IsLogOption(other)) << other;
}

TEST_F(CommandLineTest, TrailByteBackslashOfDoubleByteCodePageIsNoSeparator) {
  standin::SetAnsiCodePage(932);
  // 0x95 0x5C is one double-byte character whose second byte has the value of "\".
  Arguments endsInCharacter{"setup.exe", "/l", "D:\\logs\\\x95\x5C"};
  BuildInstallerParameters(endsInCharacter.Count(), endsInCharacter.Values());
  EXPECT_EQ(LogFilePath, "D:\\logs\\Quillmore.log");

  Arguments characterInDirectory{"setup.exe", "/l", "D:\\\x95\x5C\\setup.log"};
  BuildInstallerParameters(characterInDirectory.Count(), characterInDirectory.Values());
  EXPECT_EQ(LogFilePath, "D:\\\x95\x5C\\Quillmore.log");
}

}  // namespace
