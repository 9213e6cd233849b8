// Faults injected through the stand-in platform: the program must end as documented,
// never crash or hang, and leave no key or handle open.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../support/test_support.h"
#include "app/driver.h"
#include "detection/installed_product.h"
#include "installer/installer_process.h"
#include "log/run_log.h"
#include "platform/standin/control.h"

namespace {

using standin::Call;
using testing_support::AddInstalledProduct;
using testing_support::CommandLineOf;
using testing_support::LogLines;
using testing_support::UpgradeCodeKeyOf;
using testing_support::WriteFile;
using testing_support::WriteScript;
using Lines = std::vector<std::string>;
using testing_support::ClosingBanner;
using testing_support::OpeningBanner;
using testing_support::SystemInstaller;

// Runs the whole program, or just its detection or installer step, while chosen platform calls
// fail, and compares the exit code and log lines with the documented ones. A fault is armed by
// kind of call and occurrence, so it has to be set up before the run that is to meet it. Whole
// runs go through Run and pick their own log; tests that call FindInstalledVersion or RunInstaller
// directly set LogFilePath first. Runs expected to end the process are made inside EXPECT_EXIT, in
// a child process, and are judged by its exit status and the log file it leaves on disk. TearDown
// then checks the test's own process for open keys and handles.
constexpr char Description[] = "C:\\pkg\\Quillmore.xml";

class FaultTest : public testing_support::WholeRunTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(standin::OpenRegistryKeyCount(), 0);
    // The log has to be closed before handles are counted: a test that calls a step directly still
    // holds it open, and its handle would be counted as a leak.
    CloseRunLog();
    EXPECT_EQ(standin::OpenHandleCount(), 0);
    WholeRunTest::TearDown();
  }

  static int Run() {
    return RunQuillmore(CommandLineOf({"setup.exe", "/i", "D:\\pkg\\product.msi"}));
  }

  static void WriteDescription() {
    // The upgrade code must match the one the tests register products under, and 2.1.0 is the
    // version that detection compares them with.
    WriteFile(Description,
              "<UpgradeCode>A2C3E1B67D4950F4A812C3D5E7F9B041</UpgradeCode>\n<DisplayVersion>2.1.0</DisplayVersion>\n");
  }

  // An older, the requested and a newer product, in this order.
  static void AddThreeProducts() {
    // With all three read, detection gives NewerFound; without P3 it gives RequestedFound, and
    // without P2 and P3 NoneOrOlder. The result therefore shows how far a walk got.
    AddInstalledProduct("A2C3E1B67D4950F4A812C3D5E7F9B041", "P1", "2.0.5");
    AddInstalledProduct("A2C3E1B67D4950F4A812C3D5E7F9B041", "P2", "2.1.0");
    AddInstalledProduct("A2C3E1B67D4950F4A812C3D5E7F9B041", "P3", "3.0.0");
  }
};

TEST_F(FaultTest, RunLogFolderCannotBeMovedWhileTheRunHoldsItsLog) {
  // The log path is TEMP followed by a backslash and the file name, which is why the log is read
  // below from a path holding both kinds of slash.
  setenv("TEMP", "logs/", 1);
  ASSERT_EQ(mkdir("logs", 0700), 0);
  WriteDescription();
  WriteScript(SystemInstaller, "exit 0");
  // The script cannot end with 3010 itself, as a host exit status keeps only eight bits (3010
  // would become 194), so the platform is told to report it.
  standin::ReportExitCodes({3010});
  // Starts as true so that the test also fails if the hook is never reached.
  bool moved = true;
  standin::BeforeCall(Call::WaitForSingleObject, 1, [&moved] { moved = standin::MoveFolder("logs", "moved"); });
  EXPECT_EQ(Run(), 3010);
  EXPECT_FALSE(moved);
  const Lines lines = LogLines("logs/\\Quillmore.log");
  ASSERT_FALSE(lines.empty());
  // Stepping back four from the end is undefined on a shorter list, so the test stops here if
  // lines are missing.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(Lines(lines.end() - 4, lines.end()),
            (Lines{"Exit code of installation: 3010", ClosingBanner, "", ""}));
  // Once the run has closed it, the folder moves.
  EXPECT_TRUE(standin::MoveFolder("logs", "moved"));
}

// The disk refuses the log's lines from some line on (full, or a share gone).
void RefuseLogWrites() { standin::FailCalls(Call::WriteFile, 1, standin::Forever, 112); }

// The first key opened is the upgrade code's and the second is P1's, so writes start failing just
// after "Try to open Path" is logged. The next line cannot be written and the process ends with 1,
// leaving that line as the log's last.
TEST_F(FaultTest, RunLogThatCannotBeWrittenBeforeTheInstallerStartsEndsWithOne) {
  WriteDescription();
  AddThreeProducts();
  EXPECT_EXIT(
      {
        standin::BeforeCall(Call::RegOpenKeyExA, 2, RefuseLogWrites);
        Run();
      },
      ::testing::ExitedWithCode(1), "");
  const std::string product = testing_support::InstallPropertiesKeyOf("P1");
  EXPECT_EQ(LogLines("temp\\Quillmore.log"),
            (Lines{OpeningBanner, "", "64Bit-OS detected", "Parameter(s): msiexec.exe /i D:\\pkg\\product.msi",
                   "Given version number from xml-file: 2.1.0", "Given UpgradCode from xml-file: A2C3E1B67D4950F4A812C3D5E7F9B041",
                   "Registry path found: HKEY_CLASSES_ROOT\\INSTALLER\\UpgradeCodes\\A2C3E1B67D4950F4A812C3D5E7F9B041",
                   "Following value found: P1", "Try to open Path: HKLM\\" + product}));
}

// Once the installer has been started its result counts for more than the log: the same refusal
// that ends an earlier run with 1 leaves 3010 to be returned here.
TEST_F(FaultTest, RunLogThatCannotBeWrittenWhileTheInstallerRunsKeepsTheInstallersCode) {
  WriteDescription();
  WriteScript(SystemInstaller, "exit 0");
  standin::ReportExitCodes({3010});
  standin::BeforeCall(Call::WaitForSingleObject, 1, RefuseLogWrites);
  EXPECT_EQ(Run(), 3010);
  Lines lines = LogLines("temp\\Quillmore.log");
  ASSERT_FALSE(lines.empty());
  // The process ID differs from run to run, so only the start of this line is compared, and the
  // line is dropped before the exact comparison.
  EXPECT_EQ(lines.back().rfind("Installation process was started with process-ID: ", 0), 0u);
  lines.pop_back();
  EXPECT_EQ(lines,
            (Lines{OpeningBanner, "", "64Bit-OS detected",
                   "Parameter(s): msiexec.exe /i D:\\pkg\\product.msi",
                   "Given version number from xml-file: 2.1.0",
                   "Given UpgradCode from xml-file: A2C3E1B67D4950F4A812C3D5E7F9B041",
                   "Registry path not found: HKEY_CLASSES_ROOT\\INSTALLER\\UpgradeCodes\\A2C3E1B67D4950F4A812C3D5E7F9B041",
                   "I.e. no versions found on this computer.",
                   "Installation will be started, parameters are: msiexec.exe /i "
                   "D:\\pkg\\product.msi"}));
}

TEST_F(FaultTest, DescriptionFileIsReadOnceForTheValuesAndTheChecks) {
  // A named pipe stands for the file: it gives its text to the first open only, and is removed
  // once that is written, so a second open would end the run with 1.
  ASSERT_EQ(mkfifo(Description, 0600), 0);
  // A newer product makes the run end with 0 without starting an installer, so no installer script
  // is needed.
  AddInstalledProduct("A2C3E1B67D4950F4A812C3D5E7F9B041", "P3", "3.0.0");
  // The writer runs beside the program because opening and reading a pipe need both ends. Its join
  // is registered after the static thread is constructed, so at exit it runs before the thread's
  // destructor, which would terminate the process if the thread were still joinable.
  EXPECT_EXIT(
      {
        static std::thread writer([] {
          const int pipe = open(Description, O_WRONLY);
          const std::string text =
              "<UpgradeCode>A2C3E1B67D4950F4A812C3D5E7F9B041</UpgradeCode>\n"
              "<DisplayVersion>2.1.0</DisplayVersion>\n"
              "<!-- <DisplayVersion>2.1.0</DisplayVersion> -->\n";
          if (write(pipe, text.data(), text.size()) < 0) std::_Exit(3);
          // Removed before the close: the reader sees the end of the text only once the pipe is
          // closed, and by then the name is gone.
          unlink(Description);
          close(pipe);
        });
        std::atexit([] { writer.join(); });
        std::exit(Run());
      },
      ::testing::ExitedWithCode(0), "");
  const Lines lines = LogLines("temp\\Quillmore.log");
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[lines.size() - 4],
            "Newer version found on this computer. Installation ist not required.");
}

// A failed open or query skips one product, while a failed enumeration ends the walk. Failing the
// second query leaves P2 unread but still reaches P3, giving NewerFound; failing the second
// enumeration stops after P1, giving NoneOrOlder. Cases that fail a fifth open or a fourth query
// lie past the last such call and change nothing.
TEST_F(FaultTest, RegistryCallsFailingAtEveryPointOfTheWalk) {
  struct Case {
    Call call;
    int nth, count;
    DetectionResult result;
  };
  // Opens: the upgrade-code key, then one per product. Enumerations and queries: one per
  // product. A product left unread counts as older.
  const Case cases[] = {
      {Call::RegOpenKeyExA, 1, 1, NoneOrOlder},
      {Call::RegOpenKeyExA, 2, 1, NewerFound},
      {Call::RegOpenKeyExA, 3, 1, NewerFound},
      {Call::RegOpenKeyExA, 4, 1, RequestedFound},
      {Call::RegOpenKeyExA, 5, 1, NewerFound},
      {Call::RegOpenKeyExA, 2, standin::Forever, NoneOrOlder},
      {Call::RegOpenKeyExA, 3, standin::Forever, NoneOrOlder},
      {Call::RegOpenKeyExA, 4, standin::Forever, RequestedFound},
      {Call::RegEnumValueA, 1, 1, NoneOrOlder},
      {Call::RegEnumValueA, 2, 1, NoneOrOlder},
      {Call::RegEnumValueA, 3, 1, RequestedFound},
      {Call::RegEnumValueA, 4, 1, NewerFound},
      {Call::RegEnumValueA, 1, standin::Forever, NoneOrOlder},
      {Call::RegEnumValueA, 3, standin::Forever, RequestedFound},
      {Call::RegQueryValueExA, 1, 1, NewerFound},
      {Call::RegQueryValueExA, 2, 1, NewerFound},
      {Call::RegQueryValueExA, 3, 1, RequestedFound},
      {Call::RegQueryValueExA, 4, 1, NewerFound},
      {Call::RegQueryValueExA, 1, standin::Forever, NoneOrOlder},
      {Call::RegQueryValueExA, 3, standin::Forever, RequestedFound},
  };
  LogFilePath = L"Quillmore.log";
  for (const Case& c : cases) {
    testing_support::ResetPlatform();
    AddThreeProducts();
    standin::FailCalls(c.call, c.nth, c.count, 5);
    EXPECT_EQ(FindInstalledVersion(UpgradeCodeKeyOf("A2C3E1B67D4950F4A812C3D5E7F9B041"), "2.1.0"), c.result)
        << "call " << static_cast<int>(c.call) << " failing from " << c.nth << ", " << c.count;
    // Checked in each round, so that a key left open is tied to the case that left it.
    EXPECT_EQ(standin::OpenRegistryKeyCount(), 0);
  }
  // An enumeration that reports a long name or data without giving one leaves the name
  // buffer as it was: the walk goes on, reads nothing undefined and still ends.
  for (int nth = 1; nth <= 4; ++nth) {
    testing_support::ResetPlatform();
    AddThreeProducts();
    standin::FailCalls(Call::RegEnumValueA, nth, 1, 234);
    FindInstalledVersion(UpgradeCodeKeyOf("A2C3E1B67D4950F4A812C3D5E7F9B041"), "2.1.0");
    EXPECT_EQ(standin::OpenRegistryKeyCount(), 0);
    // Three products and one call to find the end make four; asking again for the same entry after
    // the error would exceed that.
    EXPECT_LE(standin::CallCount(Call::RegEnumValueA), 4);
  }
  EXPECT_EQ(standin::RegistryOpensWithOtherAccess(), 0);
}

TEST_F(FaultTest, InstallerThatCannotBeStarted) {
  WriteDescription();
  WriteScript(SystemInstaller, "exit 0");
  // With no product registered the run goes on to the installation, where the error goes to the
  // log and 1603 becomes the exit code.
  standin::FailCalls(Call::CreateProcessW, 1, 1, 193);
  EXPECT_EQ(Run(), 1603);
  const Lines lines = LogLines("temp\\Quillmore.log");
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(Lines(lines.end() - 6, lines.end()),
            (Lines{"Installation will be started, parameters are: msiexec.exe /i D:\\pkg\\product.msi",
                   "Installation process could not be started, error: 193",
                   "Exit code of installation: 1603", ClosingBanner, "", ""}));
}

TEST_F(FaultTest, ExitCodeThatCannotBeRead) {
  struct Case {
    const char* name;
    int waitFailsFrom;  // 0: the wait works
    // Counted from 1. In the polling case the first read must succeed and find the installer still
    // running, which the script's sleep ensures; the second then fails.
    int readFailsAt;
  };
  const Case cases[] = {
      {"after a completed wait", 0, 1},
      {"while polling after a failed wait", 1, 2},
  };
  LogFilePath = L"Quillmore.log";
  WriteScript(SystemInstaller, "sleep 0.3");
  for (const Case& c : cases) {
    testing_support::ResetPlatform();
    standin::SetSystemDirectory("system");
    standin::SetLocalTime(2015, 3, 5, 9, 7, 4);
    // Removes the previous case's log, so that the two lines expected below are from this case
    // alone.
    std::remove("Quillmore.log");
    if (c.waitFailsFrom != 0)
      standin::FailCalls(Call::WaitForSingleObject, c.waitFailsFrom, standin::Forever, 6);
    standin::FailCalls(Call::GetExitCodeProcess, c.readFailsAt, 1, 6);
    EXPECT_EQ(RunInstaller(L"msiexec.exe"), 1603u) << c.name;
    const Lines lines = LogLines("Quillmore.log");
    ASSERT_EQ(lines.size(), 2u) << c.name;
    EXPECT_EQ(lines[0].rfind("Installation process was started with process-ID: ", 0), 0u);
    EXPECT_EQ(lines[1], "The exit code of the installation process could not be read, error: 6");
    CloseRunLog();
    EXPECT_EQ(standin::OpenHandleCount(), 0) << c.name;
  }
}

TEST_F(FaultTest, FailedWaitPollsTheExitCodeUntilTheInstallerEnds) {
  LogFilePath = L"Quillmore.log";
  // A status of 7 fits the host's eight bits, so it needs no reported code; the sleep keeps the
  // script alive long enough for repeated polls.
  WriteScript(SystemInstaller, "sleep 0.3\nexit 7");
  standin::FailCalls(Call::WaitForSingleObject, 1, standin::Forever, 6);
  EXPECT_EQ(RunInstaller(L"msiexec.exe"), 7u);
  EXPECT_GE(standin::SleepCount(), 2);

  // Once only: the later short waits work and end the polling as well.
  testing_support::ResetPlatform();
  standin::SetSystemDirectory("system");
  standin::FailCalls(Call::WaitForSingleObject, 1, 1, 6);
  // The first two reads give 259, the code of a process still running, so polling has to go on
  // until the script's own 7 comes through.
  standin::ReportExitCodes({259, 259});
  EXPECT_EQ(RunInstaller(L"msiexec.exe"), 7u);
  EXPECT_GE(standin::SleepCount(), 2);
}

// After a completed wait 259 is a real exit code, not a sign that the installer still runs. It is
// returned after a single read with no sleep; treating it as in the polling above would wait for
// an installer that has already ended.
TEST_F(FaultTest, InstallerEndingWithStillActiveCodeAfterACompletedWait) {
  LogFilePath = L"Quillmore.log";
  WriteScript(SystemInstaller, "exit 0");
  standin::ReportExitCodes({259});
  EXPECT_EQ(RunInstaller(L"msiexec.exe"), 259u);
  EXPECT_EQ(standin::SleepCount(), 0);
  EXPECT_EQ(standin::CallCount(Call::GetExitCodeProcess), 1);
}

}  // namespace
