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

TEST(InstallerParameters, RestAfterTheProgramPartAsWritten) {
  struct Case {
    const char* name;
    std::string commandLine;
    std::string rest;  // what follows "msiexec.exe" and one space; empty: nothing follows
  };
  const Case cases[] = {
      {"quoted program", "\"C:\\Program Files\\Q\\setup.exe\" /i a.msi /qn", "/i a.msi /qn"},
      {"unquoted program", "C:\\pkg\\setup.exe /qn", "/qn"},
      {"tab after the program", "setup.exe\t/qn", "/qn"},
      {"blanks and tabs skipped after the program only",
       "setup.exe \t  /i  a.msi\t/qn  ",
       "/i  a.msi\t/qn  "},
      {"empty line", "", ""},
      {"program alone", "setup.exe", ""},
      {"only blanks after the program", "\"setup.exe\"   \t", ""},
      {"unclosed quote takes the whole line", "\"C:\\pkg\\setup.exe /qn", ""},
      {"rest right after the closing quote", "\"setup.exe\"/qn", "/qn"},
      {"quote inside an unquoted program part", "C:\\a\"b c\"\\setup.exe /qn", "c\"\\setup.exe /qn"},
      {"quotes and backslashes untouched",
       "setup.exe INSTALLDIR=\"C:\\Program Files\\App\\\" PROP=\"\" P2=\"say \"\"hi\"\"\" /qn",
       "INSTALLDIR=\"C:\\Program Files\\App\\\" PROP=\"\" P2=\"say \"\"hi\"\"\" /qn"},
      {"any language", "setup.exe /i \"C:\\пакет\\продукт 2.msi\" A=\U0001D11E",
       "/i \"C:\\пакет\\продукт 2.msi\" A=\U0001D11E"},
  };
  for (const Case& c : cases) {
    const std::string expected = c.rest.empty() ? "msiexec.exe" : "msiexec.exe " + c.rest;
    EXPECT_EQ(BuildInstallerParameters(Wide(c.commandLine)), Wide(expected)) << c.name;
  }
}

TEST(InstallerParameters, UnpairedSurrogatesPassThroughAsTheyAre) {
  // The command line is UTF-16 units, not necessarily well-formed text.
  EXPECT_EQ(BuildInstallerParameters(L"setup.exe A=\xD800 \xDC00\\x"),
            L"msiexec.exe A=\xD800 \xDC00\\x");
}

class LogOptionTest : public testing_support::WorkDirectoryTest {
 protected:
  void SetUp() override {
    WorkDirectoryTest::SetUp();
    standin::SetCurrentDirectoryPath("C:\\work\\here");
  }
};

TEST_F(LogOptionTest, RunLogBesideThePathAfterTheLastLogOption) {
  struct Case {
    const char* name;
    Arguments arguments;  // the program path first
    std::string logFilePath;  // empty: no log option seen
  };
  Case cases[] = {
      {"typical run",
       {"setup.exe", "/i", "D:\\pkg\\product.msi", "/qn", "/l*v", "E:\\Logs\\setup.log"},
       "E:\\Logs\\Quillmore.log"},
      {"no log option", {"setup.exe", "/i", "D:\\pkg\\product.msi"}, ""},
      {"blank in the folder", {"setup.exe", "/L", "E:\\My Logs\\setup.log"},
       "E:\\My Logs\\Quillmore.log"},
      {"log option last", {"setup.exe", "/qn", "/L"}, "\\Quillmore.log"},
      {"empty argument after it", {"setup.exe", "/l", ""}, "\\Quillmore.log"},
      {"file name alone", {"setup.exe", "/l*v", "setup.log"}, "C:\\work\\here\\Quillmore.log"},
      {"relative with backslashes", {"setup.exe", "/l*v", "..\\logs\\setup.log"},
       "C:\\work\\logs\\Quillmore.log"},
      {"relative with slashes", {"setup.exe", "/l*v", "../logs/setup.log"},
       "C:\\work\\logs\\Quillmore.log"},
      {"drive with slashes", {"setup.exe", "/l*v", "E:/Logs/setup.log"}, "E:\\Logs\\Quillmore.log"},
      {"rooted on the current drive", {"setup.exe", "/l", "\\Logs\\setup.log"},
       "C:\\Logs\\Quillmore.log"},
      {"network share", {"setup.exe", "/l", "\\\\server\\share\\setup.log"},
       "\\\\server\\share\\Quillmore.log"},
      {"path ending in a backslash", {"setup.exe", "/l", "E:\\Logs\\"}, "E:\\Logs\\Quillmore.log"},
      {"last log option wins",
       {"setup.exe", "/l*v", "E:\\Logs\\a.log", "/L", "E:\\Other\\b.log"},
       "E:\\Other\\Quillmore.log"},
      {"log option after a log option is one in turn",
       {"setup.exe", "/l", "/L*V", "F:\\x\\y.log"},
       "F:\\x\\Quillmore.log"},
      {"forward-slash paths are no log options",
       {"setup.exe", "/i", "D:/pkg/local.msi", "TARGETDIR=C:/logs", "G:\\x\\y"},
       ""},
      {"any language", {"setup.exe", "/l*v", "D:\\日本語\\表\\setup.log"},
       "D:\\日本語\\表\\Quillmore.log"},
      {"characters outside the BMP stay whole", {"setup.exe", "/l", "E:\\\U0001F4E6\\x.log"},
       "E:\\\U0001F4E6\\Quillmore.log"},
  };
  for (Case& c : cases)
    EXPECT_EQ(LogFilePathFromOptions(c.arguments.Count(), c.arguments.Values()),
              Wide(c.logFilePath))
        << c.name;
}

TEST_F(LogOptionTest, NoArgumentsAtAll) {
  wchar_t* none[] = {nullptr};
  EXPECT_EQ(LogFilePathFromOptions(0, none), L"");
}

TEST_F(LogOptionTest, AbsolutePathsAreTakenAsWritten) {
  Arguments arguments{"setup.exe", "/l", "e:\\Logs\\..\\setup.log"};
  EXPECT_EQ(LogFilePathFromOptions(arguments.Count(), arguments.Values()),
            L"e:\\Logs\\..\\Quillmore.log");
  EXPECT_EQ(standin::CallCount(standin::Call::GetFullPathNameW), 0);
}

TEST_F(LogOptionTest, FullPathLongerThanTheFirstBuffer) {
  const std::string deep = "C:\\" + std::string(300, 'd');
  standin::SetCurrentDirectoryPath(deep);
  Arguments arguments{"setup.exe", "/l", "logs\\setup.log"};
  EXPECT_EQ(LogFilePathFromOptions(arguments.Count(), arguments.Values()),
            Wide(deep + "\\logs\\Quillmore.log"));
}

TEST_F(LogOptionTest, UnresolvedPathIsTakenAsWritten) {
  standin::FailCalls(standin::Call::GetFullPathNameW, 1, 1, 5);
  Arguments arguments{"setup.exe", "/l", "..\\logs\\setup.log"};
  EXPECT_EQ(LogFilePathFromOptions(arguments.Count(), arguments.Values()),
            L"..\\logs\\Quillmore.log");
}

TEST(LogOption, OnlySwitchesThatBeginWithSlashL) {
  for (const wchar_t* option : {L"/l", L"/L", L"/l*v", L"/lv*x", L"/L*V", L"/log", L"/L+"})
    EXPECT_TRUE(IsLogOption(option)) << option;
  for (const wchar_t* other : {L"/qn", L"/i", L"/x", L"", L"l", L"-l", L"D:/pkg/local.msi",
                               L"E:/Logs/setup.log", L"TARGETDIR=C:/logs", L"x/L"})
    EXPECT_FALSE(IsLogOption(other)) << other;
}

}  // namespace
