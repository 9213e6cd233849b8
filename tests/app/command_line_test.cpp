#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/test_support.h"
#include "app/command_line.h"
#include "platform/standin/control.h"

namespace {

using testing_support::Wide;
using Texts = std::vector<std::string>;

std::vector<std::wstring> WideTexts(const Texts& texts) {
  std::vector<std::wstring> wide;
  for (const std::string& text : texts) wide.push_back(Wide(text));
  return wide;
}

// Walks the text as callers of NextArgument must: start at 0, let the call move the position on,
// and stop when it returns false. An empty argument is no end sign, so a lone pair of quotes gives
// one empty text while an empty line gives none.
std::vector<std::wstring> ArgumentsOf(const std::wstring& arguments) {
  std::vector<std::wstring> split;
  std::wstring argument;
  for (size_t at = 0; NextArgument(arguments, at, argument);) split.push_back(argument);
  return split;
}

// Joins the two steps, so a case covers both where the program part ends and how the rest is
// carried over.
std::wstring InstallerParametersOf(const std::wstring& commandLine) {
  return BuildInstallerParameters(ArgumentsAfterProgram(commandLine));
}

TEST(InstallerParameters, RestAfterTheProgramPartAsWritten) {
  struct Case {
    const char* name;
    std::string commandLine;
    std::string rest;  // what follows "msiexec.exe" and one space; empty: nothing follows
  };
  // The program part ends at the first blank or tab outside quotes. In C:\a"b c"\setup.exe /qn the
  // blank after b is quoted, so the part runs on to setup.exe and /qn is left. Blanks right after
  // the program are dropped, but those further on and at the end of the line stay.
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
      {"blank at the start: an empty program part", " /qn", "/qn"},
      {"unclosed quote takes the whole line", "\"C:\\pkg\\setup.exe /qn", ""},
      {"unclosed quote in the middle takes the whole line", "C:\\a\"b c\\setup.exe /qn", ""},
      {"quoted part in the middle", "C:\\a\"b c\"\\setup.exe /qn", "/qn"},
      {"quoted part at the start, more after it", "\"C:\\Program Files\"\\Q\\setup.exe /qn",
       "/qn"},
      {"two quoted parts", "\"C:\\x y\"\\\"z w\"\\setup.exe\t/qn", "/qn"},
      {"text right after the closing quote belongs to the program", "\"setup.exe\"/qn /x",
       "/x"},
      {"quotes and backslashes untouched",
       "setup.exe INSTALLDIR=\"C:\\Program Files\\App\\\" PROP=\"\" P2=\"say \"\"hi\"\"\" /qn",
       "INSTALLDIR=\"C:\\Program Files\\App\\\" PROP=\"\" P2=\"say \"\"hi\"\"\" /qn"},
      {"any language", "setup.exe /i \"C:\\пакет\\продукт 2.msi\" A=\U0001D11E",
       "/i \"C:\\пакет\\продукт 2.msi\" A=\U0001D11E"},
  };
  for (const Case& c : cases) {
    // With nothing after the program, no space may trail "msiexec.exe".
    const std::string expected = c.rest.empty() ? "msiexec.exe" : "msiexec.exe " + c.rest;
    EXPECT_EQ(InstallerParametersOf(Wide(c.commandLine)), Wide(expected)) << c.name;
  }
}

// The blank keeps the two surrogates from forming a pair. It also ends the first hex escape, as
// the backslash ends the second; a hex digit placed right after either would become part of its
// number.
TEST(InstallerParameters, UnpairedSurrogatesPassThroughAsTheyAre) {
  // The command line is UTF-16 units, not necessarily well-formed text.
  EXPECT_EQ(InstallerParametersOf(L"setup.exe A=\xD800 \xDC00\\x"),
            L"msiexec.exe A=\xD800 \xDC00\\x");
}

TEST(NextArgument, SplitAsMsiexecSplitsThem) {
  struct Case {
    std::string rest;
    Texts arguments;
  };
  // A quote only switches quoting on or off and is dropped itself, even when doubled. In PROP="say
  // ""hi""" the six quotes open, close, open, close, open and close, which leaves PROP=say hi. A
  // quote that is not closed takes in everything to the end.
  const Case cases[] = {
      {"/i \"C:\\My Pkg\\a.msi\" /qn", {"/i", "C:\\My Pkg\\a.msi", "/qn"}},
      // A backslash is no escape: the quote after it closes the value.
      {"INSTALLDIR=\"C:\\Program Files\\App\\\" /l*v C:\\Logs\\app.log",
       {"INSTALLDIR=C:\\Program Files\\App\\", "/l*v", "C:\\Logs\\app.log"}},
      {"/l*v \"\" /qn", {"/l*v", "", "/qn"}},
      {"a\"\"b \"c d\"e", {"ab", "c de"}},
      {"PROP=\"say \"\"hi\"\"\"", {"PROP=say hi"}},
      {"\t/x\t\t{CODE}  /qn ", {"/x", "{CODE}", "/qn"}},
      {"/i \"C:\\My Pkg\\a.msi /qn", {"/i", "C:\\My Pkg\\a.msi /qn"}},
      {"", {}},
      {"\"\"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(ArgumentsOf(Wide(c.rest)), WideTexts(c.arguments)) << c.rest;
}

class LogOptionTest : public testing_support::WorkDirectoryTest {
 protected:
  void SetUp() override {
    WorkDirectoryTest::SetUp();
    // Relative log paths are resolved against this folder: ..\logs\setup.log becomes
    // C:\work\logs\setup.log, so the run log goes to C:\work\logs.
    standin::SetCurrentDirectoryPath("C:\\work\\here");
  }

  static std::wstring LogFilePathFor(const std::string& arguments) {
    return LogFilePathFromOptions(Wide(arguments));
  }
};

TEST_F(LogOptionTest, RunLogBesideTheFullPathAfterTheLastLogOption) {
  struct Case {
    const char* arguments;
    std::string logFilePath;  // empty: the log stays in TEMP
  };
  // The last log option decides, and the file name in its path is replaced by Quillmore.log. The
  // switch may start with a slash or a hyphen, in either case of letters. Device names such as
  // NUL, also with an extension or a folder before them, name no folder to log in, so the result
  // is empty.
  const Case cases[] = {
      {"/i D:\\pkg\\product.msi /qn /l*v E:\\Logs\\setup.log", "E:\\Logs\\Quillmore.log"},
      {"/i D:\\pkg\\product.msi", ""},
      {"/L \"E:\\My Logs\\setup.log\"", "E:\\My Logs\\Quillmore.log"},
      {"-l*v E:\\Logs\\setup.log", "E:\\Logs\\Quillmore.log"},
      {"-L E:\\Logs\\setup.log", "E:\\Logs\\Quillmore.log"},
      {"/log E:\\Logs\\setup.log", "E:\\Logs\\Quillmore.log"},
      // The C runtime would read \" as a quote and swallow the log switch.
      {"INSTALLDIR=\"C:\\Program Files\\App\\\" /l*v C:\\Logs\\app.log", "C:\\Logs\\Quillmore.log"},
      {"/l*v E:\\Logs\\a.log /L E:\\Other\\b.log", "E:\\Other\\Quillmore.log"},
      {"/l /L*V F:\\x\\y.log", "F:\\x\\Quillmore.log"},
      {"/l*v NUL", ""},
      {"/l*v nul.txt", ""},
      {"/l*v C:\\Logs\\NUL", ""},
      {"/l*v \\\\.\\pipe\\log", ""},
      {"/l*v \"\"", ""},
      {"/qn /L", "\\Quillmore.log"},
      {"/l*v C:\\Logs\\sub/app.log", "C:\\Logs\\sub\\Quillmore.log"},
      {"/l*v E:/Logs/setup.log", "E:\\Logs\\Quillmore.log"},
      {"/l E:\\Logs\\", "E:\\Logs\\Quillmore.log"},
      {"/l e:\\Logs\\..\\setup.log", "e:\\Quillmore.log"},
      {"/l*v setup.log", "C:\\work\\here\\Quillmore.log"},
      {"/l*v ..\\logs\\setup.log", "C:\\work\\logs\\Quillmore.log"},
      {"/l*v ../logs/setup.log", "C:\\work\\logs\\Quillmore.log"},
      {"/l \\Logs\\setup.log", "C:\\Logs\\Quillmore.log"},
      {"/l \\\\server\\share\\setup.log", "\\\\server\\share\\Quillmore.log"},
      // Neither a slash inside an argument nor one in a path's first place makes a switch.
      {"/i D:/pkg/local.msi TARGETDIR=C:/logs x/L G:\\x\\y", ""},
      {"/l*v D:\\日本語\\表\\setup.log", "D:\\日本語\\表\\Quillmore.log"},
      {"/l E:\\\U0001F4E6\\x.log", "E:\\\U0001F4E6\\Quillmore.log"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LogFilePathFor(c.arguments), Wide(c.logFilePath)) << c.arguments;
}

TEST_F(LogOptionTest, NoArgumentsAtAll) {
  EXPECT_EQ(LogFilePathFromOptions(L""), L"");
  // Without a log option there is no path to resolve, so the system must not be asked for one.
  EXPECT_EQ(standin::CallCount(standin::Call::GetFullPathNameW), 0);
}

TEST_F(LogOptionTest, FullPathLongerThanTheFirstBuffer) {
  // 300 letters take the full path beyond the usual 260 characters of MAX_PATH. The result must
  // come back whole, neither cut off nor empty.
  const std::string deep = "C:\\" + std::string(300, 'd');
  standin::SetCurrentDirectoryPath(deep);
  EXPECT_EQ(LogFilePathFor("/l logs\\setup.log"), Wide(deep + "\\logs\\Quillmore.log"));
}

TEST_F(LogOptionTest, PathThatDoesNotResolveLeavesTheLogInTemp) {
  // The first call fails, once; the empty result is the same as for a line with no log option.
  standin::FailCalls(standin::Call::GetFullPathNameW, 1, 1, 123);
  EXPECT_EQ(LogFilePathFor("/l E:\\Logs\\setup.log"), L"");
}

}  // namespace
