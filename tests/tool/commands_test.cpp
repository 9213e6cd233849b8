// The tool's commands but describe (which reads packages on Windows only), on the stand-in;
// packages are read by a fake reader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "../support/test_support.h"
#include "app/command_line.h"
#include "platform/standin/control.h"
#include "tool/commands.h"
#include "tool/exit_codes.h"
#include "tool/help_text.h"
#include "tool/package_properties.h"

namespace {

using testing_support::AddInstalledProduct;
using testing_support::Wide;
using testing_support::WriteFile;

// What the fake reader gives for any package, and the path it was last asked to read.
struct FakePackage {
  std::string problem;
  PackageProperties properties;
  std::wstring readPath;
};
FakePackage fakePackage;

std::string ReadFakePackage(const std::wstring& path, PackageProperties& properties) {
  fakePackage.readPath = path;
  properties = fakePackage.properties;
  return fakePackage.problem;
}

// What a command wrote, as UTF-8 to compare with the literals here.
struct ToolRun {
  int exitCode;
  struct {
    std::string output, errors;
  } out;
};

ToolRun RunTool(const std::vector<std::string>& utf8Arguments) {
  std::vector<std::wstring> arguments;
  for (const std::string& argument : utf8Arguments) arguments.push_back(Wide(argument));
  const ToolArguments parsed = ParseToolArguments(arguments);
  ToolOutput out;
  int exitCode;
  if (!parsed.usageError.empty() || parsed.command == ToolCommand::Help)
    exitCode = RunHelp(parsed, out);
  else if (parsed.command == ToolCommand::Version)
    exitCode = RunVersion(out);
  else if (parsed.command == ToolCommand::Pack)
    exitCode = RunPack(parsed, out);
  else if (parsed.command == ToolCommand::Unpack)
    exitCode = RunUnpack(parsed, out);
  else
    exitCode = RunCheck(parsed, ReadFakePackage, out);
  return {exitCode, {testing_support::Utf8(out.output), testing_support::Utf8(out.errors)}};
}

// check started with the command line as written (after the program part): its arguments as
// the C runtime splits this one (no backslash before a quote here), the text after -- read
// from the line itself.
ToolRun RunCheckLine(const std::string& utf8Line) {
  const std::wstring line = L"QuillmoreTool.exe " + Wide(utf8Line);
  const std::wstring toolArguments = ArgumentsAfterProgram(line);
  std::vector<std::wstring> arguments;
  std::wstring argument;
  for (size_t at = 0; NextArgument(toolArguments, at, argument);) arguments.push_back(argument);
  ToolArguments parsed = ParseToolArguments(arguments);
  EXPECT_TRUE(parsed.dryRun && parsed.usageError.empty()) << utf8Line;
  EXPECT_TRUE(InstallerArgumentsIn(line, parsed.installerArguments)) << utf8Line;
  ToolOutput out;
  const int exitCode = RunCheck(parsed, ReadFakePackage, out);
  return {exitCode, {testing_support::Utf8(out.output), testing_support::Utf8(out.errors)}};
}

constexpr char Upgrade[] = "A2C3E1B67D4950F4A812C3D5E7F9B041";
constexpr char Product[] = "C7A5F3D1E2B9D6C4E8F01A2B3C4D5E21";

void WriteDescription(const std::string& path, const std::string& upgradeCode) {
  WriteFile(path, "<Package>\r\n  <UpgradeCode>" + upgradeCode +
                      "</UpgradeCode>\r\n  <DisplayVersion>2.1.0</DisplayVersion>\r\n</Package>\r\n");
}

class ToolCommandsTest : public testing_support::WorkDirectoryTest {
 protected:
  void SetUp() override {
    WorkDirectoryTest::SetUp();
    standin::SetModuleFileName("C:\\pkg\\QuillmoreTool.exe");
    // A description file or package named relative to it is read and shown by its full path.
    standin::SetCurrentDirectoryPath("C:\\work");
    fakePackage = FakePackage();
  }
  void TearDown() override {
    EXPECT_EQ(standin::OpenRegistryKeyCount(), 0);
    EXPECT_EQ(standin::OpenHandleCount(), 0);
    WorkDirectoryTest::TearDown();
  }
};

TEST_F(ToolCommandsTest, PackAndUnpack) {
  ToolRun run = RunTool({"pack", "{c3a5f8d1-e7b2-4c90-8a6b-5c4d3e2f1a0b}"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.output, "1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0\r\n");
  EXPECT_EQ(run.out.errors, "");
  run = RunTool({"unpack", "1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.output, "{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B}\r\n");

  run = RunTool({"pack", "1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out.output, "");
  EXPECT_EQ(run.out.errors,
            "QuillmoreTool pack: '1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0' is no GUID: it has no dashes "
            "(if it is a packed code, unpack it); a GUID is written like "
            "{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B}.\r\n");
  run = RunTool({"unpack", "1D8F5A3C2B7E09C4Ä8B6C5D4E3F2A1B0"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out.errors,
            "QuillmoreTool unpack: '1D8F5A3C2B7E09C4\xC3\x84" "8B6C5D4E3F2A1B0' is no packed code: it "
            "has a character outside ASCII at character 17.\r\n");
}

TEST_F(ToolCommandsTest, HelpAndWrongCommandLines) {
  ToolRun run = RunTool({"help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.output, ToolHelpText());
  EXPECT_NE(run.out.output.find("Exit codes:\r\n  0  done"), std::string::npos);
  // The code the runtime ends the tool with on an internal error.
  EXPECT_NE(run.out.output.find("\r\n  " + std::to_string(ToolInternalError) + "  internal error: "),
            std::string::npos);
  run = RunTool({"check", "--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.output.rfind(
                "Usage: QuillmoreTool.exe check [DESCRIPTION-FILE] [--package PACKAGE]\r\n"
                "       QuillmoreTool.exe check [DESCRIPTION-FILE] [--package PACKAGE] -- ARGUMENTS\r\n"
                "       QuillmoreTool.exe check --detect [DESCRIPTION-FILE]\r\n\r\n",
                0),
            0u);
  // A detection rule counts anything on standard error as "not installed": --detect writes
  // nothing there when it decides, and the help says so.
  EXPECT_NE(run.out.output.find("nothing on standard error when it decides"), std::string::npos);
  EXPECT_EQ(run.out.output.find("Warnings"), std::string::npos);

  run = RunTool({"describe", "p.msi", "q.msi"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out.output, "");
  EXPECT_EQ(run.out.errors,
            "QuillmoreTool describe: one argument too many: 'q.msi'\r\n"
            "Usage: QuillmoreTool.exe describe PACKAGE.msi [-o FILE] [--force]\r\n"
            "More: QuillmoreTool.exe help describe\r\n");
  run = RunTool({});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out.errors, "QuillmoreTool: no command given\r\n" + ToolHelpText());
  run = RunTool({"install", "product.msi"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out.errors, "QuillmoreTool: unknown command 'install'; QuillmoreTool.exe help "
                            "lists the commands.\r\n");
  run = RunTool({"--version"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.output, "QuillmoreTool " QUILLMORE_VERSION "\r\n");
}

TEST_F(ToolCommandsTest, CheckReadsTheFileBesideTheToolByDefault) {
  WriteDescription("C:\\pkg\\Quillmore.xml", Upgrade);
  AddInstalledProduct(Upgrade, Product, "2.1.0");
  ToolRun run = RunTool({"check"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.output.rfind("Description file:  C:\\pkg\\Quillmore.xml\r\n", 0), 0u);
  EXPECT_NE(run.out.output.find("Decision: install, with a cancel (1602) counted as success"),
            std::string::npos);
  run = RunTool({"check", "--detect"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.output,
            "Installed: {1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E512} 2.1.0, the requested version\r\n");
  EXPECT_EQ(run.out.errors, "");
}

TEST_F(ToolCommandsTest, CheckOfAFaultyOrMissingDescriptionFile) {
  // Named relative to the current folder, shown by its full path.
  WriteDescription("C:\\work\\other.xml", "{6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14}");
  ToolRun run = RunTool({"check", "other.xml"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.out.output.rfind("Description file:  C:\\work\\other.xml\r\n", 0), 0u);
  EXPECT_NE(run.out.output.find("\r\nProblem: The upgrade code "
                                "{6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14} is a GUID, not its "
                                "packed form, so Quillmore.exe refuses the file (exit code 2)"),
            std::string::npos);
  run = RunTool({"check", "--detect", "other.xml"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out.output, "");
  EXPECT_EQ(run.out.errors.rfind(
                "QuillmoreTool check: cannot decide: C:\\work\\other.xml: The upgrade code", 0),
            0u);
  // A tag repeated in a comment with another value: the file's lines, as the program counts
  // them, and both values.
  WriteFile("C:\\work\\other.xml",
            "<!-- was <DisplayVersion>2.0.0</DisplayVersion> -->\r\n<UpgradeCode>" +
                std::string(Upgrade) +
                "</UpgradeCode>\r\n<DisplayVersion>2.1.0</DisplayVersion>\r\n");
  run = RunTool({"check", "other.xml"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.out.output.find("\r\nProblem: The description file holds <DisplayVersion> on lines "
                                "1 and 3 with different values, 2.0.0 and 2.1.0; "),
            std::string::npos)
      << run.out.output;
  run = RunTool({"check", "--detect", "other.xml"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out.errors.rfind("QuillmoreTool check: cannot decide: C:\\work\\other.xml: The "
                                 "description file holds <DisplayVersion> on lines 1 and 3 with "
                                 "different values, 2.0.0 and 2.1.0; ",
                                 0),
            0u);

  // Missing, a folder, or one that cannot be opened: the error number that the run would log.
  struct Case {
    std::vector<std::string> arguments;
    std::string errors;
    // Opens of the description file failing with error 32: held without read sharing for
    // longer than the reading waits.
    int failedOpens;
  };
  ASSERT_EQ(mkdir("C:\\work\\folder.xml", 0700), 0);
  const Case cases[] = {
      {{"check"}, "QuillmoreTool check: C:\\pkg\\Quillmore.xml: no such file.\r\n", 0},
      {{"check", "--detect"},
       "QuillmoreTool check: cannot decide: C:\\pkg\\Quillmore.xml: no such file.\r\n", 0},
      {{"check", "folder.xml"}, "QuillmoreTool check: C:\\work\\folder.xml: it is a directory.\r\n",
       0},
      {{"check", "other.xml"},
       "QuillmoreTool check: C:\\work\\other.xml: it cannot be opened for reading (error 32).\r\n",
       standin::Forever},
      {{"check", "--detect", "other.xml"},
       "QuillmoreTool check: cannot decide: C:\\work\\other.xml: it cannot be opened for reading "
       "(error 32).\r\n",
       standin::Forever},
  };
  for (const Case& c : cases) {
    standin::FailCalls(standin::Call::OpenDescriptionFile, 1, c.failedOpens, 32);
    run = RunTool(c.arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.output, "");
    EXPECT_EQ(run.out.errors, c.errors);
  }
  // Read once: an open after the first would fail, and the file was reported as holding no
  // line with the tag.
  standin::FailCalls(standin::Call::OpenDescriptionFile, 2, standin::Forever, 32);
  run = RunTool({"check", "other.xml"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.out.output.find("on lines 1 and 3 with different values"), std::string::npos)
      << run.out.output;
}

// detection-script writes no script where check ends with 3: the file refused by the program,
// or an upgrade code the program never finds. Its standard error holds check's Problem lines.
TEST_F(ToolCommandsTest, DetectionScriptRefusesWhatCheckFindsFaulty) {
  // The GUID's digits without dashes, whose packed form is the installed upgrade code.
  constexpr char Unpacked[] = "6B1E3C2A94D74F058A213C5D7E9F0B14";
  AddInstalledProduct(Upgrade, Product, "2.1.0");
  const auto file = [](const std::string& code, const std::string& version) {
    return "<Package>\r\n  <UpgradeCode>" + code + "</UpgradeCode>\r\n  <DisplayVersion>" +
           version + "</DisplayVersion>\r\n</Package>\r\n";
  };
  struct Case {
    std::string file;
    int exitCode;
  };
  const Case cases[] = {
      {file(Upgrade, "2.1.0"), 0},
      {file(Unpacked, "2.1.0"), 3},
      // Digits that read as no GUID with a key: only missing, as far as the tool can tell.
      {file("A2C3E1B67D4950F4A812C3D5E7F9B042", "2.1.0"), 0},
      {file("{6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14}", "2.1.0"), 3},
      {file(Upgrade, "2.1.0") + "<!-- <DisplayVersion>2.0</DisplayVersion> -->\r\n", 3},
      {"<Package>\r\n  <DisplayVersion>2.1.0</DisplayVersion>\r\n</Package>\r\n", 3},
      {file(Upgrade, ""), 3},
      {file(Upgrade, "2.1.0.0.1"), 3},
      {file(Upgrade, "2.4294967297"), 3},
      {std::string("\0\0", 2), 3},
  };
  const std::vector<std::wstring> arguments = {L"detection-script", L"other.xml"};
  for (const Case& c : cases) {
    WriteFile("C:\\work\\other.xml", c.file);
    const ToolRun check = RunTool({"check", "other.xml"});
    EXPECT_EQ(check.exitCode, c.exitCode) << c.file << check.out.output;
    std::string problems;
    for (size_t at = 0, end; (end = check.out.output.find("\r\n", at)) != std::string::npos;
         at = end + 2)
      if (check.out.output.compare(at, 9, "Problem: ") == 0)
        problems += check.out.output.substr(at, end + 2 - at);
    EXPECT_EQ(problems.empty(), c.exitCode == 0) << check.out.output;
    DescriptionValues values;
    ToolOutput out;
    EXPECT_EQ(ReadScriptValues(ParseToolArguments(arguments), ReadFakePackage, values, out), c.exitCode)
        << c.file;
    EXPECT_EQ(out.output, L"");
    EXPECT_EQ(testing_support::Utf8(out.errors),
              c.exitCode == 0 ? ""
                              : "QuillmoreTool detection-script: C:\\work\\other.xml: no script "
                                "is written for this file.\r\n" + problems)
        << c.file;
  }
  // A file it cannot read: check's reason, and 1.
  DescriptionValues values;
  ToolOutput out;
  EXPECT_EQ(ReadScriptValues(ParseToolArguments({L"detection-script", L"none.xml"}), ReadFakePackage,
                             values, out),
            1);
  EXPECT_EQ(testing_support::Utf8(out.errors),
            "QuillmoreTool detection-script: C:\\work\\none.xml: no such file.\r\n");
}

TEST_F(ToolCommandsTest, CheckWithACommandLineSaysWhatQuillmoreMakesOfIt) {
  standin::SetCurrentDirectoryPath("C:\\Tools\\work");  // where a relative log path goes
  for (const char* folder : {"temp", "D:\\Logs", "C:\\Tools\\work"})
    ASSERT_EQ(mkdir(folder, 0700), 0);
  WriteDescription("C:\\pkg\\Quillmore.xml", Upgrade);
  AddInstalledProduct(Upgrade, Product, "3.0.0");
  struct Case {
    std::string line;  // the tool's, after its program part
    std::string lines;  // the four lines, without the run log's
    std::string runLog;
  };
  const std::string code = "{1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E300}";
  const Case cases[] = {
      {"check -- /i x.msi ADDLOCAL=ALL REMOVE=Docs /qn",
       "Command line:      /i x.msi ADDLOCAL=ALL REMOVE=Docs /qn\r\n"
       "msiexec receives:  msiexec.exe /i x.msi ADDLOCAL=ALL REMOVE=Docs /qn\r\n"
       "Installation:      checked\r\n",
       "temp\\Quillmore.log"},
      // Quotes, blanks and tabs as written; the blanks after -- are no part of the line.
      {"check  --  \t/i  \"C:\\My Packages\\x.msi\"\tTARGETDIR=\"C:\\Program Files\\App\"  /l*v "
       "D:\\Logs\\setup.log",
       "Command line:      /i  \"C:\\My Packages\\x.msi\"\tTARGETDIR=\"C:\\Program Files\\App\"  "
       "/l*v D:\\Logs\\setup.log\r\n"
       "msiexec receives:  msiexec.exe /i  \"C:\\My Packages\\x.msi\"\tTARGETDIR=\"C:\\Program "
       "Files\\App\"  /l*v D:\\Logs\\setup.log\r\n"
       "Installation:      checked\r\n",
       "D:\\Logs\\Quillmore.log"},
      {"check C:\\pkg\\Quillmore.xml -- /x " + code + " /qn",
       "Command line:      /x " + code + " /qn\r\n"
       "msiexec receives:  msiexec.exe /x " + code + " /qn\r\n"
       "Installation:      not checked: /x uninstalls\r\n",
       "temp\\Quillmore.log"},
      {"check -- /i x.msi \"REMOVE=all\"",
       "Command line:      /i x.msi \"REMOVE=all\"\r\n"
       "msiexec receives:  msiexec.exe /i x.msi \"REMOVE=all\"\r\n"
       "Installation:      not checked: REMOVE=all removes the product\r\n",
       "temp\\Quillmore.log"},
      {"check -- /I" + code + " REMOVE=Docs",
       "Command line:      /I" + code + " REMOVE=Docs\r\n"
       "msiexec receives:  msiexec.exe /I" + code + " REMOVE=Docs\r\n"
       "Installation:      not checked: the target " + code + " is a product code\r\n",
       "temp\\Quillmore.log"},
      {"check -- /fomus x.msi /l*v -xsetup.log",
       "Command line:      /fomus x.msi /l*v -xsetup.log\r\n"
       "msiexec receives:  msiexec.exe /fomus x.msi /l*v -xsetup.log\r\n"
       "Installation:      not checked: /fomus repairs\r\n",
       "C:\\Tools\\work\\Quillmore.log"},
      {"check --",
       "Command line:      \r\nmsiexec receives:  msiexec.exe\r\nInstallation:      checked\r\n",
       "temp\\Quillmore.log"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunCheckLine(c.line);
    EXPECT_EQ(run.exitCode, 0) << c.line;
    EXPECT_EQ(run.out.errors, "");
    // Then its warnings, if any (check_warnings_test.cpp), which leave the exit code as it
    // is, and a blank line.
    const std::string head = c.lines + "Run log:           " + c.runLog + "\r\n";
    EXPECT_EQ(run.out.output.substr(0, head.size()), head) << c.line;
    const size_t blank = run.out.output.find("\r\n\r\n", head.size() - 2) + 2;
    for (size_t at = head.size(); at < blank; at = run.out.output.find("\r\n", at) + 2)
      EXPECT_EQ(run.out.output.compare(at, 9, "Warning: "), 0) << run.out.output;
    EXPECT_EQ(blank != head.size(), c.line.find("-xsetup.log") != std::string::npos ||
                                        c.line == "check --")
        << run.out.output;
    // Then check's report, whose decision is Quillmore.exe's for this line.
    const bool checked = c.lines.find("not checked") == std::string::npos;
    const char* decision =
        checked ? "\r\n\r\nDecision: skip, a newer version is installed.\r\n"
                : "\r\n\r\nInstalled products: not looked up; Quillmore.exe checks neither the "
                  "file nor the versions for this command line.\r\n\r\n"
                  "Decision: start msiexec without a version check.\r\n";
    EXPECT_EQ(run.out.output.substr(run.out.output.size() - std::strlen(decision)), decision)
        << run.out.output;
  }
}

TEST_F(ToolCommandsTest, CheckWithACommandLineKeepsItsExitCodesAndItsProblems) {
  // A file the program refuses: an uninstall is started all the same, without the file being
  // read, and check says both; the file stays faulty for the installations that use it.
  WriteDescription("C:\\pkg\\Quillmore.xml", "{6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14}");
  const std::string problem =
      "\r\nProblem: The upgrade code {6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14} is a GUID, not its "
      "packed form, so Quillmore.exe refuses the file";
  const std::string packedForm = "; write A2C3E1B67D4950F4A812C3D5E7F9B041 instead.\r\n\r\n";
  ToolRun run = RunCheckLine("check -- /x x.msi");
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.out.output.find("Installation:      not checked: /x uninstalls\r\n"),
            std::string::npos);
  EXPECT_NE(run.out.output.find(problem + " for every installation that it checks (exit code 2)" +
                                packedForm + "Installed products: not looked up"),
            std::string::npos)
      << run.out.output;
  EXPECT_NE(run.out.output.find("\r\nDecision: start msiexec without a version check.\r\n"),
            std::string::npos);
  run = RunCheckLine("check -- /i x.msi");
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.out.output.find(problem + " (exit code 2)" + packedForm), std::string::npos)
      << run.out.output;
  EXPECT_NE(run.out.output.find("\r\nDecision: refuse the description file, with exit code 2"),
            std::string::npos);
  // A missing file ends the program with 2 before it reads its command line's operation.
  run = RunCheckLine("check missing.xml -- /x x.msi");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out.output, "");
  EXPECT_EQ(run.out.errors, "QuillmoreTool check: C:\\work\\missing.xml: no such file.\r\n");
}

// The lines check prints about the package: its "Package:" line and the "Problem:" lines.
std::string PackageLines(const std::string& output) {
  std::string lines;
  for (size_t at = 0, end; (end = output.find("\r\n", at)) != std::string::npos; at = end + 2)
    if (output.compare(at, 9, "Package: ") == 0 || output.compare(at, 9, "Problem: ") == 0)
      lines += output.substr(at, end + 2 - at);
  return lines;
}

// The sample product: its upgrade code packs to Upgrade.
PackageProperties SampleProperties(const char* version) {
  PackageProperties properties;
  properties.hasUpgradeCode = properties.hasProductVersion = properties.hasProductCode = true;
  properties.upgradeCode = L"{6b1e3c2a-94d7-4f05-8a21-3c5d7e9f0b14}";
  properties.productVersion = Wide(version);
  properties.productCode = L"{1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E210}";
  return properties;
}

TEST_F(ToolCommandsTest, CheckComparesTheDescriptionFileWithThePackage) {
  const std::string packageLine =
      "Package:           C:\\work\\p.msi: product code "
      "{1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E210}, upgrade code "
      "{6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14}, version ";
  struct Case {
    std::string fileCode;
    std::string fileVersion;
    const char* packageVersion;
    std::string problem;  // what the reader says
    std::string lines;    // check's package lines
  };
  const Case cases[] = {
      {Upgrade, "2.1.0", "2.1.0", "", packageLine + "2.1.0\r\n"},
      // The sample's upgrade code with only its dashes removed: nothing installed here, yet
      // the package shows it can never be found.
      {"6b1e3c2a94d74f058a213c5d7e9f0b14", "2.1.0", "2.1.0", "",
       packageLine + "2.1.0\r\nProblem: The upgrade code 6b1e3c2a94d74f058a213c5d7e9f0b14 is the "
       "package's upgrade code {6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14} with only its dashes "
       "removed, not packed, so Quillmore.exe never finds this package installed; write " +
       std::string(Upgrade) + " instead.\r\n"},
      {"B2C3E1B67D4950F4A812C3D5E7F9B041", "2.1.0", "2.1.0", "",
       packageLine + "2.1.0\r\nProblem: The upgrade code B2C3E1B67D4950F4A812C3D5E7F9B041 is not "
       "the package's: its upgrade code {6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14} packs to " +
       std::string(Upgrade) + ", so Quillmore.exe never finds this package installed; write " +
       Upgrade + " instead.\r\n"},
      // Case aside, as the registry reads key names; leading zeros aside, as the program orders.
      {"a2c3e1b67d4950f4a812c3d5e7f9b041", "2.01.0", "2.1.0", "", packageLine + "2.1.0\r\n"},
      {Upgrade, "2.1.0", "2.2.0", "",
       packageLine + "2.2.0\r\nProblem: The requested version 2.1.0 is not the package's "
       "ProductVersion 2.2.0, which Quillmore.exe orders newer; write 2.2.0 instead.\r\n"},
      {Upgrade, "2.1.0", "2.1", "",
       packageLine + "2.1\r\nProblem: The requested version 2.1.0 is not the package's "
       "ProductVersion 2.1, which Quillmore.exe orders older by its number of fields; write 2.1 "
       "instead.\r\n"},
      // A value the program refuses is left to its refusal.
      {"{6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14}", "2.1.x", "2.2.0", "",
       packageLine + "2.2.0\r\nProblem: The upgrade code {6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14} "
       "is a GUID, not its packed form, so Quillmore.exe refuses the file (exit code 2); write " +
       std::string(Upgrade) + " instead.\r\n"},
      {Upgrade, "2.1.0", "2.1.0", "it is empty, so it is no installer package",
       "Problem: The package C:\\work\\p.msi cannot be read: it is empty, so it is no "
       "installer package.\r\n"},
  };
  for (const Case& c : cases) {
    WriteFile("C:\\pkg\\Quillmore.xml",
              "<Package>\r\n  <UpgradeCode>" + c.fileCode + "</UpgradeCode>\r\n  <DisplayVersion>" +
                  c.fileVersion + "</DisplayVersion>\r\n</Package>\r\n");
    fakePackage.properties = SampleProperties(c.packageVersion);
    fakePackage.problem = c.problem;
    const ToolRun run = RunTool({"check", "--package", "p.msi"});
    const bool sound = c.lines.find("Problem: ") == std::string::npos;
    EXPECT_EQ(run.exitCode, sound ? 0 : 3) << c.lines;
    EXPECT_EQ(fakePackage.readPath, L"C:\\work\\p.msi");
    EXPECT_EQ(PackageLines(run.out.output), c.lines) << run.out.output;
    // The problems are Quillmore.exe's for the file whatever the line; the refusal's aside.
    if (c.lines.find("refuses") != std::string::npos) continue;
    DescriptionValues values;
    ToolOutput out;
    EXPECT_EQ(ReadScriptValues(ParseToolArguments({L"detection-script", L"--package", L"p.msi"}),
                               ReadFakePackage, values, out),
              sound ? 0 : 3);
    const size_t problems = c.lines.find("Problem: ");
    EXPECT_EQ(testing_support::Utf8(out.errors),
              sound ? ""
                    : "QuillmoreTool detection-script: C:\\pkg\\Quillmore.xml: no script is "
                      "written for this file.\r\n" + c.lines.substr(problems));
  }
  // A property the package lacks: it cannot be compared.
  fakePackage = FakePackage();
  fakePackage.properties = SampleProperties("2.1.0");
  fakePackage.properties.hasUpgradeCode = false;
  ToolRun run = RunTool({"check", "--package", "p.msi"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(PackageLines(run.out.output),
            "Problem: The package C:\\work\\p.msi cannot be compared: it has no UpgradeCode "
            "property; Quillmore.exe finds installed versions by the upgrade code, so it cannot "
            "serve this package.\r\n");
}

// Without --package, check -- reads the package of a checked installation when it is here.
TEST_F(ToolCommandsTest, CheckWithACommandLineReadsItsPackageWhenItIsHere) {
  WriteDescription("C:\\pkg\\Quillmore.xml", Upgrade);
  WriteFile("C:\\work\\x.msi", "package");
  struct Case {
    std::string line;
    std::string read;  // the package read, or none
    std::string lines;
  };
  const Case cases[] = {
      {"check -- /i x.msi /qn", "C:\\work\\x.msi",
       "Package:           C:\\work\\x.msi: product code "
       "{1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E210}, upgrade code "
       "{6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14}, version 2.1.0\r\n"},
      {"check -- -PACKAGE C:\\work\\x.msi", "C:\\work\\x.msi",
       "Package:           C:\\work\\x.msi: product code "
       "{1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E210}, upgrade code "
       "{6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14}, version 2.1.0\r\n"},
      // Not on this machine: a share the desk does not reach, a folder of the target machine.
      {"check -- /i \\\\server\\share\\x.msi /qn", "",
       "Package:           not compared: \\\\server\\share\\x.msi is not on this machine "
       "(error 2)\r\n"},
      {"check -- /i D:\\pkg\\x.msi", "",
       "Package:           not compared: D:\\pkg\\x.msi is not on this machine (error 2)\r\n"},
      // No installation of a package: nothing to compare.
      {"check -- /x x.msi /qn", "", ""},
      {"check -- /qn", "", ""},
      // --package names it, whatever the line.
      {"check --package x.msi -- /x x.msi", "C:\\work\\x.msi",
       "Package:           C:\\work\\x.msi: product code "
       "{1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E210}, upgrade code "
       "{6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14}, version 2.1.0\r\n"},
  };
  for (const Case& c : cases) {
    fakePackage = FakePackage();
    fakePackage.properties = SampleProperties("2.1.0");
    const ToolRun run = RunCheckLine(c.line);
    EXPECT_EQ(run.exitCode, 0) << c.line;
    EXPECT_EQ(testing_support::Utf8(fakePackage.readPath), c.read) << c.line;
    EXPECT_EQ(PackageLines(run.out.output), c.lines) << run.out.output;
  }
  // A package of the line that is here but cannot be read is a problem, as with --package.
  fakePackage.problem = "it is a directory";
  const ToolRun run = RunCheckLine("check -- /i x.msi");
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(PackageLines(run.out.output),
            "Problem: The package C:\\work\\x.msi cannot be read: it is a directory.\r\n");
}

}  // namespace
