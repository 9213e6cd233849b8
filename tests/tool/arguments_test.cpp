/*
 * Checks how the tool reads its command line, in two forms. ParseToolArguments takes the arguments
 * already split and returns the command, its operand and options, and a usage error that is empty
 * when the line is right. InstallerArgumentsIn takes the raw line instead and cuts out the text
 * after the first --, because its blanks and quotes must survive as typed. The tests are tables,
 * run through one loop that names the failing line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/test_support.h"
#include "tool/arguments.h"

namespace {

using testing_support::Wide;

// One command line and each field expected from it. The texts are UTF-8 here and are widened for
// the comparison; an empty usageError means that the line is accepted.
struct Case {
  std::vector<std::string> arguments;
  ToolCommand command;
  std::string commandName;
  std::string operand;
  std::string outputFile;
  bool force, detect;
  std::string usageError;
};

TEST(ToolArgumentsTest, CommandLines) {
  using C = ToolCommand;
  // A usage error does not blank the whole result: the command and the options read so far stay,
  // while the operand is left empty. So "describe p.msi -o a -o b" keeps "a" as the output file
  // but not p.msi. For help, the command asked about goes into commandName in lower case, and an
  // operand given before -h is dropped. The literal "\xC3\xA4" "ck" is in two parts because a
  // hexadecimal escape would otherwise swallow the c.
  const Case cases[] = {
      {{"describe", "p.msi"}, C::Describe, "describe", "p.msi", "", false, false, ""},
      {{"describe", "p.msi", "-o", "Q.xml"}, C::Describe, "describe", "p.msi", "Q.xml", false, false, ""},
      {{"describe", "-o", "Q.xml", "--force", "D:\\pkg\\p.msi"}, C::Describe, "describe", "D:\\pkg\\p.msi", "Q.xml", true, false, ""},
      {{"pack", "{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B}"}, C::Pack, "pack", "{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B}", "", false, false, ""},
      {{"unpack", "1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0"}, C::Unpack, "unpack", "1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0", "", false, false, ""},
      {{"check"}, C::Check, "check", "", "", false, false, ""},
      {{"check", "--detect", "C:\\pkg\\Quillmore.xml"}, C::Check, "check", "C:\\pkg\\Quillmore.xml", "", false, true, ""},
      {{"check", "C:\\pkg\\Quillmore.xml", "--detect"}, C::Check, "check", "C:\\pkg\\Quillmore.xml", "", false, true, ""},
      // Command names in any letter case, as Windows programs take them.
      {{"Pack", "x"}, C::Pack, "pack", "x", "", false, false, ""},
      {{"CHECK", "--detect"}, C::Check, "check", "", "", false, true, ""},
      {{"Help", "DeScRiBe"}, C::Help, "describe", "", "", false, false, ""},
      {{"--version"}, C::Version, "", "", "", false, false, ""},
      // Help, for all or for one command.
      {{"help"}, C::Help, "", "", "", false, false, ""},
      {{"--help"}, C::Help, "", "", "", false, false, ""},
      {{"/?"}, C::Help, "", "", "", false, false, ""},
      {{"help", "check"}, C::Help, "check", "", "", false, false, ""},
      {{"describe", "--help"}, C::Help, "describe", "", "", false, false, ""},
      {{"pack", "not-a-guid", "-h"}, C::Help, "pack", "", "", false, false, ""},
      // Wrong command lines.
      {{}, C::Help, "", "", "", false, false, "no command given"},
      {{"install", "x"}, C::Help, "", "", "", false, false, "unknown command 'install'"},
      {{"p\u00e4ck", "x"}, C::Help, "", "", "", false, false, "unknown command 'p\xC3\xA4" "ck'"},
      {{"--version", "x"}, C::Version, "", "", "", false, false, "one argument too many: 'x'"},
      {{"help", "frobnicate"}, C::Help, "", "", "", false, false, "unknown command 'frobnicate'"},
      {{"help", "pack", "unpack"}, C::Help, "", "", "", false, false, "one argument too many: 'unpack'"},
      {{"--help", "pack"}, C::Help, "", "", "", false, false, "one argument too many: 'pack'"},
      {{"describe"}, C::Describe, "describe", "", "", false, false, "the package is missing"},
      {{"describe", "p.msi", "-o"}, C::Describe, "describe", "", "", false, false, "-o needs the file to write"},
      {{"describe", "p.msi", "-o", "a", "-o", "b"}, C::Describe, "describe", "", "a", false, false, "-o is given twice"},
      {{"describe", "p.msi", "--force"}, C::Describe, "describe", "", "", true, false, "--force is only for -o FILE"},
      {{"describe", "p.msi", "q.msi"}, C::Describe, "describe", "", "", false, false, "one argument too many: 'q.msi'"},
      {{"describe", "p.msi", "--detect"}, C::Describe, "describe", "", "", false, false, "unknown option '--detect'"},
      {{"pack"}, C::Pack, "pack", "", "", false, false, "the GUID is missing"},
      {{"unpack"}, C::Unpack, "unpack", "", "", false, false, "the packed code is missing"},
      {{"unpack", "A", "B"}, C::Unpack, "unpack", "", "", false, false, "one argument too many: 'B'"},
      {{"check", "a.xml", "b.xml"}, C::Check, "check", "", "", false, false, "one argument too many: 'b.xml'"},
      {{"check", "-o", "x"}, C::Check, "check", "", "", false, false, "unknown option '-o'"},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> arguments;
    // Collects the arguments for the failure message only; the case without arguments leaves it
    // empty.
    std::string line;
    for (const std::string& argument : c.arguments) {
      arguments.push_back(Wide(argument));
      line += argument + " ";
    }
    const ToolArguments parsed = ParseToolArguments(arguments);
    EXPECT_EQ(parsed.command, c.command) << line;
    EXPECT_EQ(parsed.commandName, c.commandName) << line;
    EXPECT_EQ(parsed.operand, Wide(c.operand)) << line;
    EXPECT_EQ(parsed.outputFile, Wide(c.outputFile)) << line;
    EXPECT_EQ(parsed.force, c.force) << line;
    EXPECT_EQ(parsed.detect, c.detect) << line;
    EXPECT_EQ(parsed.usageError, Wide(c.usageError)) << line;
  }
}

TEST(ToolArgumentsTest, CheckWithQuillmoreCommandLineAfterDashes) {
  // Everything after -- belongs to the other program, so /?, --detect and -o neither ask for help
  // nor set an option nor cause an error here. The -- itself turns on dryRun.
  ToolArguments parsed = ParseToolArguments({L"check", L"a.xml", L"--", L"/?", L"--detect", L"-o"});
  EXPECT_EQ(parsed.command, ToolCommand::Check);
  EXPECT_TRUE(parsed.dryRun);
  EXPECT_FALSE(parsed.detect);
  EXPECT_EQ(parsed.operand, L"a.xml");
  EXPECT_EQ(parsed.usageError, L"");
  // Here --detect stands before --, so it is the tool's own option and clashes with the dry run.
  // For describe, -- is just an unknown option.
  EXPECT_EQ(ParseToolArguments({L"check", L"--detect", L"--", L"/i", L"x.msi"}).usageError,
            L"--detect answers for the description file alone, not with --");
  EXPECT_EQ(ParseToolArguments({L"describe", L"p.msi", L"--", L"x"}).usageError,
            L"unknown option '--'");

  // The text after the first -- of the line as written, as Quillmore.exe would get it.
  struct Case {
    const char* line;
    bool found;
    const char* arguments;
  };
  // A -- inside a quoted path does not count, nor does a quoted "--" or a longer word such as --x.
  // Blanks and tabs right after the separator are skipped; from there the text is kept to its last
  // character, with double blanks, quotes, tabs and a trailing blank. A second -- is part of that
  // text. A line that ends in -- counts as found with empty arguments, which the result must tell
  // apart from not found.
  const Case cases[] = {
      {"QuillmoreTool.exe check -- /i x.msi", true, "/i x.msi"},
      {"\"C:\\Tools -- x\\QuillmoreTool.exe\" check \"C:\\a -- b.xml\" --\t /i  \"x y.msi\"\t/qn ",
       true, "/i  \"x y.msi\"\t/qn "},
      {"QuillmoreTool.exe check -- -- /x", true, "-- /x"},
      {"QuillmoreTool.exe check --", true, ""},
      {"QuillmoreTool.exe check \"--\" /i x.msi", false, ""},
      {"QuillmoreTool.exe check --x /i x.msi", false, ""},
  };
  for (const Case& c : cases) {
    // Declared anew for each case, so a text left by an earlier line cannot pass for this one's
    // result.
    std::wstring arguments;
    EXPECT_EQ(InstallerArgumentsIn(Wide(c.line), arguments), c.found) << c.line;
    EXPECT_EQ(arguments, Wide(c.arguments)) << c.line;
  }
}

TEST(ToolArgumentsTest, OperandsInAnyLanguageKeptWhole) {
  // The operand mixes German and Japanese letters to show that it passes through unchanged; a
  // conversion to a single-byte code page would lose some of them.
  const ToolArguments parsed = ParseToolArguments({L"describe", Wide("D:\\Pakete\\Größe-日本.msi")});
  EXPECT_EQ(parsed.usageError, L"");
  EXPECT_EQ(parsed.operand, Wide("D:\\Pakete\\Größe-日本.msi"));
  // Positions count from 1: sixteen ASCII characters come first, so the umlaut is character 17. An
  // empty text means there is no problem.
  EXPECT_EQ(NonAsciiProblem(Wide("1D8F5A3C2B7E09C4Ä")),
            "it has a character outside ASCII at character 17");
  EXPECT_EQ(NonAsciiProblem(Wide("1D8F5A3C2B7E09C4")), "");
}

// check and detection-script compare the description file with a package named by --package.
TEST(ToolArgumentsTest, PackageToCompare) {
  struct Case {
    std::vector<std::wstring> arguments;
    const wchar_t* package;
    const wchar_t* usageError;
  };
  // The option may stand before or after the operand. A first package stays in the result when a
  // second one is refused, and when --detect rules the comparison out, so the expected package is
  // not empty in those error cases.
  const Case cases[] = {
      {{L"check", L"--package", L"p.msi"}, L"p.msi", L""},
      {{L"check", L"a.xml", L"--package", L"D:\\p.msi", L"--", L"/i", L"x.msi"}, L"D:\\p.msi", L""},
      {{L"detection-script", L"--package", L"p.msi", L"a.xml", L"-o", L"d.ps1"}, L"p.msi", L""},
      {{L"check", L"--package"}, L"", L"--package needs the package to read"},
      {{L"check", L"--package", L"a.msi", L"--package", L"b.msi"}, L"a.msi",
       L"--package is given twice"},
      {{L"check", L"--detect", L"--package", L"p.msi"}, L"p.msi",
       L"--detect answers for the description file alone, not with --package"},
      {{L"describe", L"p.msi", L"--package", L"q.msi"}, L"", L"unknown option '--package'"},
      // After -- it is Quillmore.exe's argument.
      {{L"check", L"--", L"--package", L"p.msi"}, L"", L""},
  };
  for (const Case& c : cases) {
    const ToolArguments parsed = ParseToolArguments(c.arguments);
    // The last argument serves as the label, which requires that no case in the table has an empty
    // argument list.
    EXPECT_EQ(parsed.usageError, c.usageError) << c.arguments.back();
    EXPECT_EQ(parsed.package, c.package) << c.arguments.back();
  }
}

}  // namespace
