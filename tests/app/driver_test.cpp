#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/test_support.h"
#include "app/driver.h"
#include "log/run_log.h"
#include "platform/standin/control.h"

namespace {

using testing_support::AddInstalledProduct;
using testing_support::CommandLineOf;
using testing_support::InstallPropertiesKeyOf;
using testing_support::LogLines;
using testing_support::ReadFile;
using testing_support::Stamp;
using testing_support::WriteFile;
using testing_support::Wide;
using testing_support::WriteScript;
using Lines = std::vector<std::string>;
using testing_support::ClosingBanner;
using testing_support::OpeningBanner;
using testing_support::SystemInstaller;

// Relative to the test's working folder. A later run appends to a log that is already there, so a
// test that wants one run's lines alone removes the file first.
constexpr char DefaultLog[] = "temp\\Quillmore.log";
// The last line of a run that finds no description file; such a run ends with 2 and writes no
// closing banner.
constexpr char Missing[] = "No XML-file found. Application will be terminated with ExitCode 2.";

// Holds the steps the tests share: writing the description file and the installer script, running
// a command line, and reading what the script noted.
class DriverTest : public testing_support::WholeRunTest {
 protected:

  // Describes version 2.1.0. Against it the tests install 2.0.5 as an older version, 2.1.0 as the
  // requested one and 3.0.0 as a newer one. A file beside the module C:\pkg\Quillmore.exe is the
  // one the program reads.
  static void WriteDescription() {
    WriteFile("C:\\pkg\\Quillmore.xml",
              "<?xml version=\"1.0\"?>\r\n<Product>\r\n  <UpgradeCode>A2C3E1B67D4950F4A812C3D5E7F9B041</UpgradeCode>\r\n"
              "  <DisplayVersion>2.1.0</DisplayVersion>\r\n</Product>\r\n");
  }

  // An installer that notes its process ID and command line and ends with `code`.
  static void WriteInstaller(int code) {
    // The printf adds no line end, so received.txt can be compared with the command line exactly;
    // echo does add one, which InstallersPid takes off. The script's own exit code counts unless a
    // test sets another through ReportExitCodes.
    WriteScript(SystemInstaller, "echo $$ > pid.txt\nprintf '%s' \"$1\" > received.txt\nexit " +
                               std::to_string(code));
  }

  // For arguments whose exact quoting does not matter to the test; RunLine passes a line on as
  // written.
  static int Run(std::initializer_list<std::string> arguments) {
    return RunQuillmore(CommandLineOf(arguments));
  }

  // The process ID that the installer script noted.
  static std::string InstallersPid() {
    std::string pid = ReadFile("pid.txt");
    // Drops the line end that echo wrote. The check for an empty text is needed because pop_back
    // on one is undefined.
    if (!pid.empty()) pid.pop_back();
    return pid;
  }

  // For tests in which quotes or an empty line must reach the program unchanged.
  static int RunLine(const std::string& commandLine) { return RunQuillmore(Wide(commandLine)); }
};

TEST_F(DriverTest, MissingDescriptionFileWritesThreeLinesAndEndsWithTwo) {
  EXPECT_EQ(Run({"setup.exe", "/i", "D:\\pkg\\product.msi"}), 2);
  const std::string stamp = Stamp;
  // Compares the raw file rather than LogLines, so the stamps and the CR LF line ends are checked
  // too. The second line is empty and carries no stamp.
  EXPECT_EQ(ReadFile(DefaultLog), stamp + OpeningBanner + "\r\n\r\n" + stamp + "64Bit-OS detected\r\n" +
                                      stamp + Missing + "\r\n");
  EXPECT_TRUE(standin::CreateProcessCalls().empty());
}

TEST_F(DriverTest, BitnessLine) {
  struct Case {
    bool functionPresent, answer, processIs64Bit;
    const char* line;
  };
  // A 64-bit process settles the matter by itself, even when the function answers no. A 32-bit
  // process depends on the function: if it is absent, the answer set for it must not count, as in
  // the third case.
  const Case cases[] = {
      {true, true, false, "64Bit-OS detected"},
      {true, false, false, "32Bit-OS detected"},
      {false, true, false, "32Bit-OS detected"},
      {true, false, true, "64Bit-OS detected"},
  };
  for (const Case& c : cases) {
    std::remove(DefaultLog);
    // LogFilePath is global and keeps the path chosen by the run before. Clearing it makes the
    // next run choose again, and with the old file gone the log holds this case's lines alone.
    LogFilePath.clear();
    standin::SetIsWow64Process(c.functionPresent, c.answer);
    standin::SetProcessIs64Bit(c.processIs64Bit);
    EXPECT_EQ(Run({"setup.exe"}), 2);
    EXPECT_EQ(LogLines(DefaultLog), (Lines{OpeningBanner, "", c.line, Missing}))
        << "present " << c.functionPresent << ", answer " << c.answer << ", 64-bit process "
        << c.processIs64Bit;
  }
}

TEST_F(DriverTest, ReleasesTheConsoleOnlyWhenItIsItsAlone) {
  struct Case {
    DWORD attachedProcesses;
    int freed;
  };
  // None, its own, shared with the prompt it was started from, shared with more.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 0}, {5, 0}};
  for (const Case& c : cases) {
    // The count runs on through the loop, so the difference is what belongs to this case.
    const int freedBefore = standin::FreeConsoleCount();
    standin::SetConsoleProcessCount(c.attachedProcesses);
    EXPECT_EQ(Run({"setup.exe"}), 2);
    EXPECT_EQ(standin::FreeConsoleCount() - freedBefore, c.freed)
        << c.attachedProcesses << " attached";
  }
}

TEST_F(DriverTest, DescriptionFileIsLookedForBesideTheModuleNotArgvZero) {
  // A decoy in the folder that the command line names. The module's own folder has no description
  // file yet, so 2 shows that the decoy was passed over.
  WriteFile("D:\\elsewhere\\Quillmore.xml", "<UpgradeCode>X</UpgradeCode>\n");
  EXPECT_EQ(Run({"D:\\elsewhere\\setup.exe"}), 2);

  WriteDescription();
  WriteInstaller(0);
  std::remove(DefaultLog);
  LogFilePath.clear();
  EXPECT_EQ(Run({"setup.exe"}), 0);
  // Index 5 follows the opening banner, the empty line, the bitness, the parameters and the
  // version number.
  EXPECT_EQ(LogLines(DefaultLog).at(5), "Given UpgradCode from xml-file: A2C3E1B67D4950F4A812C3D5E7F9B041");
}

// A file that cannot be right ends the run after the three value lines: nothing looked up,
// nothing started, even with a newer version installed under the code it means.
TEST_F(DriverTest, DescriptionFileThatCannotBeRightEndsWithTwoBeforeTheLookup) {
  AddInstalledProduct("A2C3E1B67D4950F4A812C3D5E7F9B041", "P1", "3.0.0");
  WriteInstaller(0);
  struct Case {
    const char* file;
    const char* code;  // as logged
    const char* line;
  };
  // The packed form turns round the digits of the first three groups and swaps the digits of each
  // later pair: 6B1E3C2A becomes A2C3E1B6, 94D7 becomes 7D49 and 8A21 becomes A812. In the third
  // case a value inside an XML comment counts like any other, because the file is read by lines,
  // so 3.0.0 and 2.1.0 conflict. In the last, 2147483648 is one more than a signed 32-bit number
  // can hold.
  const Case cases[] = {
      {"", "", "The xml-file holds no line with <UpgradeCode>."},
      // The first line's value, trimmed, is logged also when the file is refused.
      {"<UpgradeCode> {6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14}\t</UpgradeCode>\n"
       "<DisplayVersion>2.1.0</DisplayVersion>\n",
       "{6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14}",
       "UpgradeCode from xml-file is a GUID, not its packed form: write "
       "A2C3E1B67D4950F4A812C3D5E7F9B041 instead."},
      {"<!-- <DisplayVersion>3.0.0</DisplayVersion> -->\n"
       "<UpgradeCode>A2C3E1B67D4950F4A812C3D5E7F9B041</UpgradeCode>\n"
       "<DisplayVersion>2.1.0</DisplayVersion>\n",
       "A2C3E1B67D4950F4A812C3D5E7F9B041",
       "The xml-file holds <DisplayVersion> on more than one line, with different values."},
      {"<UpgradeCode>A2C3E1B67D4950F4A812C3D5E7F9B041 </UpgradeCode>\n"
       "<DisplayVersion>2.2147483648</DisplayVersion>\n",
       "A2C3E1B67D4950F4A812C3D5E7F9B041",
       "DisplayVersion from xml-file has a number above 2147483647."},
  };
  for (const Case& c : cases) {
    std::remove(DefaultLog);
    LogFilePath.clear();
    WriteFile("C:\\pkg\\Quillmore.xml", c.file);
    // Read before the run, so that an unchanged count afterwards proves that no registry key was
    // opened.
    const int opensBefore = standin::CallCount(standin::Call::RegOpenKeyExA);
    EXPECT_EQ(Run({"setup.exe", "/qn"}), 2);
    EXPECT_EQ(standin::CallCount(standin::Call::RegOpenKeyExA), opensBefore) << c.file;
    const Lines lines = LogLines(DefaultLog);
    // Six lines come before the refusal: banner, empty line, bitness, parameters, version and
    // code. The size is asserted because the indexes below would otherwise read past the end.
    ASSERT_EQ(lines.size(), 7u) << c.file;
    EXPECT_EQ(lines[5], std::string("Given UpgradCode from xml-file: ") + c.code);
    EXPECT_EQ(lines[6], std::string(c.line) + " Application will be terminated with ExitCode 2.");
  }
  EXPECT_TRUE(standin::CreateProcessCalls().empty());

  // An uninstall checks no version, so there is nothing to refuse.
  std::remove(DefaultLog);
  LogFilePath.clear();
  // The file from the loop's last case is still in place, with its number out of range. The 0 is
  // the installer script's own exit code.
  EXPECT_EQ(Run({"setup.exe", "/x", "P1"}), 0);
  EXPECT_EQ(LogLines(DefaultLog).at(6),
            "No installation requested: msiexec is started without a version check.");
  EXPECT_EQ(standin::CreateProcessCalls().size(), 1u);
}

TEST_F(DriverTest, UnreadableDescriptionFileEndsWithOneAndSaysWhy) {
  WriteInstaller(0);
  struct Case {
    const char* name;
    bool folder;
    unsigned failure;  // of the open, else 0
    const char* error;
  };
  // The folder needs no failure set up, since opening it fails by itself with error 5. The second
  // case has a good file and makes the opening fail. Both must end with 1, which tells a file that
  // cannot be read from a missing one, which ends with 2.
  const Case cases[] = {
      {"a folder of that name", true, 0, "5"},
      {"held by a scanner without read sharing", false, 32, "32"},
  };
  for (const Case& c : cases) {
    // Removes a folder as well as a file, so the second case can write a file where the first made
    // a folder.
    std::filesystem::remove_all("C:\\pkg\\Quillmore.xml");
    std::remove(DefaultLog);
    LogFilePath.clear();
    if (c.folder) {
      ASSERT_TRUE(std::filesystem::create_directory("C:\\pkg\\Quillmore.xml"));
    } else {
      WriteDescription();
      // Held for longer than the run waits.
      standin::FailCalls(standin::Call::OpenDescriptionFile, 1, standin::Forever, c.failure);
    }
    EXPECT_EQ(Run({"setup.exe", "/i", "D:\\pkg\\product.msi"}), 1) << c.name;
    EXPECT_EQ(LogLines(DefaultLog),
              (Lines{OpeningBanner, "", "64Bit-OS detected",
                     std::string("The xml-file cannot be opened for reading (error ") + c.error +
                         "). Application will be terminated with ExitCode 1."}))
        << c.name;
  }
  EXPECT_TRUE(standin::CreateProcessCalls().empty());
}

// Without its own path the program must not take \Quillmore.xml at the root of the drive.
TEST_F(DriverTest, OwnPathNotToBeHadIsAMissingDescriptionFile) {
  WriteFile("\\Quillmore.xml", "<UpgradeCode>A2C3E1B67D4950F4A812C3D5E7F9B041</UpgradeCode>\n");
  WriteInstaller(0);
  // Longer than the 32767 characters that a Windows path can have, so no buffer of that size holds
  // it. The second run has a normal path again, but the call itself fails.
  standin::SetModuleFileName("C:\\" + std::string(32767, 'd') + "\\Quillmore.exe");
  EXPECT_EQ(Run({"setup.exe"}), 2);
  standin::SetModuleFileName("C:\\pkg\\Quillmore.exe");
  standin::FailCalls(standin::Call::GetModuleFileNameW, 1, 1, 5);
  EXPECT_EQ(Run({"setup.exe"}), 2);
  // LogFilePath is not cleared between the two runs, so both write to one log, four lines each.
  EXPECT_EQ(LogLines(DefaultLog),
            (Lines{OpeningBanner, "", "64Bit-OS detected", Missing, OpeningBanner, "",
                   "64Bit-OS detected", Missing}));
  EXPECT_TRUE(standin::CreateProcessCalls().empty());
}

TEST_F(DriverTest, RunLogGoesToTempOrBesideTheLogOptionsPath) {
  // With no TEMP the folder part is empty, which puts the log at the root.
  unsetenv("TEMP");
  Run({"setup.exe"});
  EXPECT_EQ(LogLines("\\Quillmore.log").size(), 4u);

  // Without this the second run would go on with the path of the first and its log option would
  // have no effect.
  LogFilePath.clear();
  standin::SetCurrentDirectoryPath("C:\\work");
  Run({"setup.exe", "/l*v", "logs\\setup.log"});
  EXPECT_EQ(LogLines("C:\\work\\logs\\Quillmore.log").size(), 4u);
}

// msiexec would refuse the option itself; the run leaves it to do so, and says why its log is
// elsewhere.
TEST_F(DriverTest, LogOptionNamingAMissingFolderLogsToTempAndStartsTheInstallerAllTheSame) {
  WriteDescription();
  WriteInstaller(0);
  // Takes the place of the script's 0, so that the run returns a code only the installer's result
  // can explain.
  standin::ReportExitCodes({1622});
  standin::SetCurrentDirectoryPath("C:\\work");
  // The log and the fresh file beside it, in C:\logs, which does not exist.
  standin::FailCalls(standin::Call::CreateFileW, 1, 2, 3);  // ERROR_PATH_NOT_FOUND
  EXPECT_EQ(Run({"setup.exe", "/i", "D:\\pkg\\product.msi", "/l*v", "C:\\logs\\setup.log"}), 1622);
  const std::string parameters = "msiexec.exe /i D:\\pkg\\product.msi /l*v C:\\logs\\setup.log";
  EXPECT_EQ(ReadFile("received.txt"), parameters);
  const Lines lines = LogLines(DefaultLog);
  ASSERT_GE(lines.size(), 5u);
  // The note on the unused log comes before the opening banner, as the first line of the log that
  // is used instead.
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 2),
            (Lines{"The run log C:\\logs\\Quillmore.log is not used: it cannot be opened (error 3).",
                   OpeningBanner}));
  EXPECT_EQ(Lines(lines.end() - 4, lines.end()),
            (Lines{"Exit code of installation: 1622", ClosingBanner, "", ""}));
}

// With the requested version already there, a cancelled installer (1602) counts as success, and
// the run returns 0. The whole log is compared, so the order of its lines is fixed too: lookup,
// verdict, start, ignored code, final code.
TEST_F(DriverTest, RequestedVersionInstalledAndInstallerCancelled) {
  WriteDescription();
  WriteInstaller(0);
  AddInstalledProduct("A2C3E1B67D4950F4A812C3D5E7F9B041", "P1", "2.1.0");
  standin::ReportExitCodes({1602});

  EXPECT_EQ(RunLine("setup.exe /i D:\\pkg\\product.msi TARGETDIR=\"D:\\Program Files\\App\""), 0);

  const std::string parameters =
      "msiexec.exe /i D:\\pkg\\product.msi TARGETDIR=\"D:\\Program Files\\App\"";
  const std::string product = InstallPropertiesKeyOf("P1");
  // The process ID differs from run to run, so it is taken from the script's note before the
  // expected lines are put together.
  const std::string pid = InstallersPid();
  EXPECT_EQ(LogLines(DefaultLog),
            (Lines{OpeningBanner,
                   "",
                   "64Bit-OS detected",
                   "Parameter(s): " + parameters,
                   "Given version number from xml-file: 2.1.0",
                   "Given UpgradCode from xml-file: A2C3E1B67D4950F4A812C3D5E7F9B041",
                   "Registry path found: HKEY_CLASSES_ROOT\\INSTALLER\\UpgradeCodes\\A2C3E1B67D4950F4A812C3D5E7F9B041",
                   "Following value found: P1",
                   "Try to open Path: HKLM\\" + product,
                   "Registry path opened: HKLM\\" + product,
                   "Found Registry - DisplayVersion: 2.1.0",
                   "Requested version found on this computer.",
                   "Installation will be started, parameters are: " + parameters,
                   "Installation process was started with process-ID: " + pid,
                   "The installation returned 1602 but is ignored and handeled as OK!",
                   "Exit code of installation: 0",
                   ClosingBanner,
                   "",
                   ""}));
  EXPECT_EQ(ReadFile("received.txt"), parameters);
}

TEST_F(DriverTest, CancelledWithoutRequestedVersionKeepsItsCode) {
  WriteDescription();
  WriteInstaller(0);
  // 2.0.5 is below the 2.1.0 asked for, so nothing excuses the cancellation and 1602 is returned
  // as it is.
  AddInstalledProduct("A2C3E1B67D4950F4A812C3D5E7F9B041", "P1", "2.0.5");
  standin::ReportExitCodes({1602});

  EXPECT_EQ(Run({"setup.exe"}), 1602);
  const Lines lines = LogLines(DefaultLog);
  ASSERT_GE(lines.size(), 4u);
  // A finished log ends with the exit code, the closing banner and two empty lines, which puts the
  // code fourth from the end.
  EXPECT_EQ(lines[lines.size() - 4], "Exit code of installation: 1602");
  // A result of 0 from rfind at position 0 means that the line starts with this text. It stands
  // right before the exit code, so no line about an ignored 1602 came between.
  EXPECT_EQ(lines[lines.size() - 5].rfind("Installation process was started", 0), 0u);
}

TEST_F(DriverTest, NewerVersionInstalledStartsNothing) {
  WriteDescription();
  // 3.0.0 is above 2.1.0, so the run must return 0 without a start. No installer script is
  // written, as none may be needed.
  AddInstalledProduct("A2C3E1B67D4950F4A812C3D5E7F9B041", "P1", "3.0.0");

  EXPECT_EQ(Run({"setup.exe", "/qn"}), 0);
  EXPECT_TRUE(standin::CreateProcessCalls().empty());
  const Lines lines = LogLines(DefaultLog);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(Lines(lines.end() - 5, lines.end()),
            (Lines{"Found Registry - DisplayVersion: 3.0.0",
                   "Newer version found on this computer. Installation ist not required.", ClosingBanner,
                   "", ""}));
}

TEST_F(DriverTest, OnlyInstallationsAreGatedByTheVersionCheck) {
  WriteDescription();
  // The requested version and a newer one: an installation is skipped, and a 1602 from the
  // installer would count as done if the rule applied.
  AddInstalledProduct("A2C3E1B67D4950F4A812C3D5E7F9B041", "P1", "2.1.0");
  AddInstalledProduct("A2C3E1B67D4950F4A812C3D5E7F9B041", "P2", "3.0.0");
  WriteInstaller(0);
  struct Case {
    const char* rest;
    bool started;
  };
  // A repair, patch, administrative, advertise, help or uninstall request anywhere on the line
  // passes the check by, even beside /i. The whole switch matters, not its first letter: /fa is a
  // repair, but /fx, /forcerestart and /passive leave the line an installation. REMOVE does so
  // only with ALL; an empty value or a single feature such as Docs is still gated.
  const Case cases[] = {
      {"/x {12345678-1234-1234-1234-123456789012} /qn", true},
      {"/X{12345678-1234-1234-1234-123456789012}", true},
      {"/fa C:\\pkg\\a.msi", true},
      {"/f C:\\pkg\\a.msi", true},
      {"/a C:\\pkg\\a.msi", true},
      {"/p C:\\pkg\\x.msp", true},
      {"/update C:\\pkg\\x.msp", true},
      {"/Uninstall C:\\pkg\\a.msi", true},
      {"-X C:\\pkg\\a.msi", true},
      {"/jm C:\\pkg\\a.msi", true},
      {"/?", true},
      {"/qn /x C:\\pkg\\a.msi /i C:\\pkg\\b.msi", true},
      {"/qn /i C:\\pkg\\a.msi", false},
      {"/forcerestart /i C:\\pkg\\a.msi", false},
      {"/I{12345678-1234-1234-1234-123456789012} REMOVE=ALL", true},
      {"/package {12345678-1234-1234-1234-123456789012} /uninstall "
       "{87654321-4321-4321-4321-210987654321}", true},
      {"/i C:\\pkg\\a.msi \"REMOVE=ALL\"", true},
      {"/package C:\\pkg\\a.msi /x", true},
      {"/i C:\\pkg\\a.msi REMOVE=", false},
      {"/i C:\\pkg\\a.msi ADDLOCAL=ALL REMOVE=Docs /qn", false},
      {"/fx C:\\pkg\\a.msi /qn", false},
      {"INSTALLDIR=\"C:\\Program Files\\App\\\" /norestart /passive", false},
      {"\"/x\" C:\\pkg\\a.msi", true},
  };
  for (const Case& c : cases) {
    std::remove(DefaultLog);
    LogFilePath.clear();
    // The list of starts grows over the cases, so the number before the run is subtracted.
    const size_t startsBefore = standin::CreateProcessCalls().size();
    standin::ReportExitCodes({1602});
    const std::string parameters = std::string("msiexec.exe ") + c.rest;
    // Had the version check applied to a started case, it would have skipped the start or turned
    // 1602 into 0. Getting 1602 back rules out both.
    EXPECT_EQ(RunLine(std::string("setup.exe ") + c.rest), c.started ? 1602 : 0) << c.rest;
    EXPECT_EQ(standin::CreateProcessCalls().size() - startsBefore, c.started ? 1u : 0u) << c.rest;
    const Lines lines = LogLines(DefaultLog);
    ASSERT_GE(lines.size(), 6u) << c.rest;
    // Skips the six lines that come before the decision, the same for both outcomes: banner, empty
    // line, bitness, parameters, version and code.
    const Lines afterGivenLines(lines.begin() + 6, lines.end());
    if (c.started) {
      EXPECT_EQ(ReadFile("received.txt"), parameters);
      EXPECT_EQ(afterGivenLines,
                (Lines{"No installation requested: msiexec is started without a version check.",
                       "Installation will be started, parameters are: " + parameters,
                       "Installation process was started with process-ID: " + InstallersPid(),
                       "Exit code of installation: 1602", ClosingBanner, "", ""}))
          << c.rest;
    } else {
      // Fourth from the end, before the closing banner and two empty lines.
      EXPECT_EQ(afterGivenLines.at(afterGivenLines.size() - 4),
                "Newer version found on this computer. Installation ist not required.")
          << c.rest;
    }
  }
}

TEST_F(DriverTest, UninstallWithoutDescriptionFileStillEndsWithTwo) {
  // The description file is required before the kind of request matters, so even an uninstall that
  // would not use its version is refused.
  EXPECT_EQ(Run({"setup.exe", "/x", "C:\\pkg\\a.msi"}), 2);
  EXPECT_EQ(LogLines(DefaultLog), (Lines{OpeningBanner, "", "64Bit-OS detected", Missing}));
  EXPECT_TRUE(standin::CreateProcessCalls().empty());
}

TEST_F(DriverTest, InstallersExitCodeInAllThirtyTwoBits) {
  WriteDescription();
  struct Case {
    int scriptCode;
    std::vector<DWORD> reported;
    DWORD expected;
    const char* text;
  };
  // With an empty list the script's own code is used. The last case needs a reported code, since a
  // host process can hand back only eight bits. 0xC0000005 is 3221225477 unsigned; the log must
  // show that and not a negative number.
  const Case cases[] = {
      {0, {}, 0, "0"},
      {87, {}, 87, "87"},
      {3, {0xC0000005}, 0xC0000005, "3221225477"},
  };
  for (const Case& c : cases) {
    std::remove(DefaultLog);
    LogFilePath.clear();
    WriteInstaller(c.scriptCode);
    standin::ReportExitCodes(c.reported);
    // Run returns an int, in which 0xC0000005 is negative; the cast brings back the same 32 bits
    // for the comparison.
    EXPECT_EQ(static_cast<DWORD>(Run({"setup.exe"})), c.expected);
    const Lines lines = LogLines(DefaultLog);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 4], std::string("Exit code of installation: ") + c.text);
  }
  CloseRunLog();
  // With the log closed as well, a handle still counted would be one left open by a process start
  // or by the lookup.
  EXPECT_EQ(standin::OpenHandleCount(), 0);
}

TEST_F(DriverTest, PathsAndArgumentsInAnyLanguage) {
  // The program, its description file, TEMP and the package all lie outside code page 1252.
  standin::SetModuleFileName("C:\\пакет\\Quillmore.exe");
  WriteFile("C:\\пакет\\Quillmore.xml", "<UpgradeCode>A2C3E1B67D4950F4A812C3D5E7F9B041</UpgradeCode>\n"
                                         "<DisplayVersion>2.1.0</DisplayVersion>\n");
  // The folder that TEMP will name must exist before the run can open its log there.
  ASSERT_TRUE(std::filesystem::create_directory("журнал"));
  setenv("TEMP", "журнал", 1);
  WriteInstaller(0);
  const std::string package = "D:\\製品\\пакет \U0001F4E6.msi";
  EXPECT_EQ(RunLine("setup.exe /i \"" + package + "\""), 0);

  EXPECT_EQ(ReadFile("received.txt"), "msiexec.exe /i \"" + package + "\"");
  // The parameters line has one question mark for each UTF-16 unit that the code page lacks: two
  // for 製品, five for пакет and two for the box sign, which is a surrogate pair. The installer
  // still gets the package path unchanged, as received.txt shows.
  const Lines lines = LogLines("журнал\\Quillmore.log");
  ASSERT_GE(lines.size(), 4u);
  // The log holds what the ANSI code page makes of them.
  EXPECT_EQ(lines[3], "Parameter(s): msiexec.exe /i \"D:\\??\\????? ??.msi\"");
  EXPECT_EQ(lines[5], "Given UpgradCode from xml-file: A2C3E1B67D4950F4A812C3D5E7F9B041");
}

TEST_F(DriverTest, NoArgumentsAtAllStillRuns) {
  WriteDescription();
  WriteInstaller(0);
  // An empty line has no program part and no rest. It counts as an installation, and as no product
  // is installed, msiexec is started with no arguments.
  EXPECT_EQ(RunLine(""), 0);
  EXPECT_EQ(ReadFile("received.txt"), "msiexec.exe");
}

TEST_F(DriverTest, RunOpensItsLogOnceWhateverTheNumberOfProductsAndClosesIt) {
  WriteDescription();
  WriteInstaller(0);
  for (const int products : {1, 40}) {
    // Sets the call counters and installed products back, so the counts below can be compared with
    // fixed numbers in both passes. The module path, system folder and account have to be set
    // again after it.
    testing_support::ResetPlatform();
    standin::SetModuleFileName("C:\\pkg\\Quillmore.exe");
    standin::SetSystemDirectory("system");
    standin::SetRunningAccount(standin::SystemSid, false);
    std::remove(DefaultLog);
    // Starts at 1, so the first pass adds no product and the second adds 39, P1 to P39. All have
    // version 1.0, older than the one asked for, so the installer is started in both passes.
    for (int product = 1; product < products; ++product)
      AddInstalledProduct("A2C3E1B67D4950F4A812C3D5E7F9B041", "P" + std::to_string(product), "1.0");
    EXPECT_EQ(Run({"setup.exe", "/i", "D:\\pkg\\product.msi"}), 0);
    // Made by the first line (an open that finds nothing, then the creation), written to the end.
    EXPECT_EQ(standin::CallCount(standin::Call::NtCreateFile), 1) << products;
    EXPECT_EQ(standin::CallCount(standin::Call::CreateFileW), 1) << products;
    EXPECT_EQ(standin::CallCount(standin::Call::GetSecurityInfo), 0) << products;
    // A complete log ends with an empty line after the closing banner, so this shows that it was
    // written to its end.
    EXPECT_EQ(LogLines(DefaultLog).back(), "") << products;
    // Unlike the exit code test, this one does not call CloseRunLog: the run itself must have
    // closed its log.
    EXPECT_EQ(standin::OpenHandleCount(), 0) << products;
  }
}

}  // namespace
