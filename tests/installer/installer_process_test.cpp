#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/test_support.h"
#include "installer/installer_process.h"
#include "log/run_log.h"
#include "platform/standin/control.h"

namespace {

using testing_support::FileExists;
using testing_support::LogLines;
using testing_support::ReadFile;
using testing_support::Wide;
using testing_support::WriteScript;
using Lines = std::vector<std::string>;
using testing_support::SystemInstaller;

// On the host the backslash is an ordinary character of the file name, which is why the script
// that greps this file puts the name in single quotes.
constexpr char Log[] = "logs\\Quillmore.log";

class InstallerProcessTest : public testing_support::WorkDirectoryTest {
 protected:
  void SetUp() override {
    WorkDirectoryTest::SetUp();
    LogFilePath = testing_support::Wide(Log);
    standin::SetSystemDirectory("system");
  }
  void TearDown() override {
    // The run log keeps its file open between lines, so it must be closed before the handles are
    // counted.
    CloseRunLog();
    EXPECT_EQ(standin::OpenHandleCount(), 0) << "a process or thread handle was left open";
    WorkDirectoryTest::TearDown();
  }
};

TEST_F(InstallerProcessTest, StartsTheSystemInstallerWithTheWholeCommandLine) {
  WriteScript(SystemInstaller, "printf '%s' \"$1\" > received.txt");
  // Characters of any language, one outside the BMP among them, pass as they are.
  const std::string commandLine = "msiexec.exe /i \"D:\\Мой пакет\\製品 \U0001F4E6.msi\" /qn";
  EXPECT_EQ(RunInstaller(Wide(commandLine)), 0u);
  EXPECT_EQ(ReadFile("received.txt"), commandLine);

  // A fatal check, because the next line takes the first element.
  ASSERT_EQ(standin::CreateProcessCalls().size(), 1u);
  const standin::CreateProcessRecord& call = standin::CreateProcessCalls()[0];
  EXPECT_EQ(call.applicationName, Wide(SystemInstaller));
  EXPECT_EQ(call.commandLine, Wide(commandLine));
  EXPECT_TRUE(call.processAttributesNull);
  EXPECT_TRUE(call.threadAttributesNull);
  EXPECT_TRUE(call.environmentNull);
  EXPECT_TRUE(call.currentDirectoryNull);
  EXPECT_EQ(call.inheritHandles, FALSE);
  EXPECT_EQ(call.creationFlags, 0u);

  STARTUPINFOW expected{};
  expected.cb = sizeof(STARTUPINFOW);
  expected.dwFlags = 1;        // STARTF_USESHOWWINDOW
  expected.wShowWindow = 10;   // SW_SHOWDEFAULT
  const STARTUPINFOW& info = call.startupInfo;
  EXPECT_EQ(info.cb, expected.cb);
  EXPECT_EQ(info.dwFlags, expected.dwFlags);
  EXPECT_EQ(info.wShowWindow, expected.wShowWindow);
  EXPECT_EQ(info.lpReserved, nullptr);
  EXPECT_EQ(info.lpDesktop, nullptr);
  EXPECT_EQ(info.lpTitle, nullptr);
  // The OR is zero only when each of these fields is zero.
  EXPECT_EQ(info.dwX | info.dwY | info.dwXSize | info.dwYSize | info.dwXCountChars |
                info.dwYCountChars | info.dwFillAttribute | info.cbReserved2,
            0u);
  EXPECT_EQ(info.lpReserved2, nullptr);
  EXPECT_EQ(info.hStdInput, nullptr);
  EXPECT_EQ(info.hStdOutput, nullptr);
  EXPECT_EQ(info.hStdError, nullptr);
}

TEST_F(InstallerProcessTest, CommandLineLongerThanTwoThousandCharactersPassesWhole) {
  WriteScript(SystemInstaller, "printf '%s' \"$1\" > received.txt");
  std::string commandLine = "msiexec.exe /i D:\\pkg\\product.msi";
  // The number makes each property name different, so a lost or repeated stretch would show in the
  // comparison.
  for (int i = 0; commandLine.size() <= 5000; ++i)
    commandLine += " PROPERTY" + std::to_string(i) + "=value";
  EXPECT_EQ(RunInstaller(Wide(commandLine)), 0u);
  EXPECT_EQ(ReadFile("received.txt"), commandLine);
}

TEST_F(InstallerProcessTest, CommandLineOverThePlatformsLimitIsRefusedNotCut) {
  WriteScript(SystemInstaller, "printf '%s' \"$1\" > received.txt");
  // 32,767 units with the terminating zero is the most the platform takes.
  const std::wstring longest = L"msiexec.exe /i x.msi A=" + std::wstring(32766 - 23, L'v');
  ASSERT_EQ(longest.size(), 32766u);
  EXPECT_EQ(RunInstaller(longest), 0u);
  EXPECT_EQ(Wide(ReadFile("received.txt")), longest);

  // One unit more makes 32,767, or 32,768 with the terminating zero. The call count stays at 1
  // from the run before, so no second start is recorded.
  EXPECT_EQ(RunInstaller(longest + L'v'), 1603u);
  EXPECT_EQ(standin::CreateProcessCalls().size(), 1u);
  EXPECT_EQ(LogLines(Log).back(), "Installation process could not be started, error: 206");
}

TEST_F(InstallerProcessTest, ProcessIdIsLoggedBeforeTheInstallerEnds) {
  // The installer waits for its own process ID in the run log (3,000 looks, 10 ms apart) and
  // ends with 0 once it is there, with 9 when it never comes: the program must log it while
  // the installer runs, however long the line takes.
  WriteScript(SystemInstaller,
              "line=\"Installation process was started with process-ID: $$$(printf '\\r')\"\n"
              "for tries in $(seq 3000); do\n"
              "  grep -q \"$line\" 'logs\\Quillmore.log' 2>/dev/null && exit 0\n"
              "  sleep 0.01\n"
              "done\n"
              "exit 9");
  // The script's pattern ends with a carriage return behind its ID, so that 12 is not found in a
  // line that names 123.
  EXPECT_EQ(RunInstaller(L"msiexec.exe /qn"), 0u);
  ASSERT_EQ(LogLines(Log).size(), 1u);
  EXPECT_EQ(LogLines(Log)[0].rfind("Installation process was started with process-ID: ", 0), 0u);
}

TEST_F(InstallerProcessTest, ExitCodesAreReturnedUnchanged) {
  WriteScript(SystemInstaller, "exit 87");
  EXPECT_EQ(RunInstaller(L"msiexec.exe"), 87u);

  standin::ReportExitCodes({1602});
  EXPECT_EQ(RunInstaller(L"msiexec.exe"), 1602u);

  standin::ReportExitCodes({0xC0000005});
  EXPECT_EQ(RunInstaller(L"msiexec.exe"), 0xC0000005u);
  // None of the three codes led to a pause.
  EXPECT_EQ(standin::SleepCount(), 0);
}

// No script is written here, so there is nothing to start. Comparing the whole log also shows that
// no process ID was logged.
TEST_F(InstallerProcessTest, MissingInstallerIsReportedWithItsError) {
  EXPECT_EQ(RunInstaller(L"msiexec.exe /qn"), 1603u);
  EXPECT_EQ(LogLines(Log), (Lines{"Installation process could not be started, error: 2"}));
}

}  // namespace
