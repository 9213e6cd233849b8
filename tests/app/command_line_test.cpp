#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/test_support.h"
#include "app/command_line.h"
#include "log/run_log.h"
#include "platform/standin/control.h"

namespace {

using testing_support::Arguments;
using testing_support::Wide;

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
      {"any language passes through, the log beside it",
       {"setup.exe", "/i", "C:\\пакет\\продукт 2.msi", "/l*v", "D:\\日本語\\表\\setup.log"},
       "msiexec.exe /i \"C:\\пакет\\продукт 2.msi\" /l*v D:\\日本語\\表\\setup.log",
       "D:\\日本語\\表\\Quillmore.log"},
      {"characters outside the BMP stay whole",
       {"setup.exe", "/l", "E:\\\U0001F4E6\\x.log", "A=\U0001D11E"},
       "msiexec.exe /l E:\\\U0001F4E6\\x.log A=\U0001D11E",
       "E:\\\U0001F4E6\\Quillmore.log"},
  };
  for (Case& c : cases) {
    LogFilePath.clear();
    EXPECT_EQ(BuildInstallerParameters(c.arguments.Count(), c.arguments.Values()),
              Wide(c.parameters))
        << c.name;
    EXPECT_EQ(LogFilePath, Wide(c.logFilePath)) << c.name;
  }
}

TEST_F(CommandLineTest, NoArgumentsAtAll) {
  wchar_t* none[] = {nullptr};
  EXPECT_EQ(BuildInstallerParameters(0, none), L"msiexec.exe");
  EXPECT_EQ(LogFilePath, L"");
}

TEST_F(CommandLineTest, UnpairedSurrogatesPassThroughAsTheyAre) {
  // The command line is UTF-16 units, not necessarily well-formed text.
  Arguments arguments{std::vector<std::wstring>{L"setup.exe", L"A=\xD800", L"\xDC00\\x"}};
  EXPECT_EQ(BuildInstallerParameters(arguments.Count(), arguments.Values()),
            L"msiexec.exe A=\xD800 \xDC00\\x");
}

TEST(LogOption, OnlySwitchesThatBeginWithSlashL) {
  for (const wchar_t* option : {L"/l", L"/L", L"/l*v", L"/lv*x", L"/L*V", L"/log", L"/L+"})
    EXPECT_TRUE(IsLogOption(option)) << option;
  for (const wchar_t* other : {L"/qn", L"/i", L"/x", L"", L"l", L"-l", L"D:/pkg/local.msi",
                               L"E:/Logs/setup.log", L"TARGETDIR=C:/logs", L"x/L"})
    EXPECT_FALSE(IsLogOption(other)) << other;
}

}  // namespace
