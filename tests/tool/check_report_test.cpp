// check's report and check --detect's answer, from the walk over the stand-in registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/test_support.h"
#include "platform/installer.h"
#include "platform/standin/control.h"
#include "tool/check_report.h"

namespace {

using testing_support::AddInstalledProduct;
using testing_support::InstallPropertiesKeyOf;
using testing_support::UpgradeCodeKeyOf;

// {6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14} and three product codes, packed.
constexpr char Upgrade[] = "A2C3E1B67D4950F4A812C3D5E7F9B041";
// Packing reverses the first three groups of the GUID and swaps the digits of each later pair. So
// 1D3F5A7C becomes C7A5F3D1, and the final 02, 12 and 22 become 20, 21 and 22. The three codes
// differ in that last pair alone.
constexpr char Older[] = "C7A5F3D1E2B9D6C4E8F01A2B3C4D5E20";
constexpr char Same[] = "C7A5F3D1E2B9D6C4E8F01A2B3C4D5E21";
constexpr char Newer[] = "C7A5F3D1E2B9D6C4E8F01A2B3C4D5E22";
// The same three products as the report and the answer show them. The registry is filled with the
// packed form, so a test that expects one of these also checks the unpacking.
constexpr char OlderGuid[] = "{1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E502}";
constexpr char SameGuid[] = "{1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E512}";
constexpr char NewerGuid[] = "{1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E522}";
// The report's beginning for the default values of Find. A test that asks for another upgrade code
// or version cannot compare with it and searches for single rows instead.
constexpr char Header[] =
    "Description file:  C:\\pkg\\Quillmore.xml\r\n"
    "Upgrade code:      A2C3E1B67D4950F4A812C3D5E7F9B041 (packed), "
    "{6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14}\r\n"
    "Requested version: 2.1.0\r\n"
    "\r\n"
    "Installed products, from "
    "HKEY_CLASSES_ROOT\\INSTALLER\\UpgradeCodes\\A2C3E1B67D4950F4A812C3D5E7F9B041:\r\n";

// The report and the answer as UTF-8, to compare with the literals here.
std::string Report(const CheckFindings& findings) {
  return testing_support::Utf8(CheckReportText(findings));
}
// DetectAnswer with its texts in UTF-8, so that expectations can be plain literals.
struct Answer {
  int exitCode;
  std::string output, error;
};
Answer DetectOf(const CheckFindings& findings) {
  const DetectAnswer answer = DetectAnswerOf(findings);
  return {answer.exitCode, testing_support::Utf8(answer.output),
          testing_support::Utf8(answer.error)};
}

class CheckReportTest : public testing_support::WorkDirectoryTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(standin::OpenRegistryKeyCount(), 0);
    EXPECT_EQ(standin::RegistryOpensWithOtherAccess(), 0);
    WorkDirectoryTest::TearDown();
  }
  // Runs the walk as for a description file holding these two values. The verdict on them is
  // worked out separately and passed in, which lets a test hand FindInstalledProducts a verdict of
  // its own instead.
  static CheckFindings Find(const std::string& upgradeCode = Upgrade,
                            const std::string& version = "2.1.0") {
    return FindInstalledProducts(L"C:\\pkg\\Quillmore.xml", upgradeCode, version,
                                 CheckDescriptionValues(upgradeCode, version));
  }
};

TEST_F(CheckReportTest, NothingInstalled) {
  // Nothing was put into the registry, so the upgrade code's key is missing. That is a result and
  // not a failure: --detect exits with 0 and leaves both texts empty.
  const CheckFindings findings = Find();
  EXPECT_EQ(Report(findings),
            std::string(Header) + "  none: the key does not exist\r\n\r\nDecision: install.\r\n");
  const Answer answer = DetectOf(findings);
  EXPECT_EQ(answer.exitCode, 0);
  EXPECT_EQ(answer.output, "");
  EXPECT_EQ(answer.error, "");
}

TEST_F(CheckReportTest, OneRowPerProductAndTheDecision) {
  // Older, per user only, without a version, the same version: install, a cancel is success.
  AddInstalledProduct(Upgrade, Older, "2.0.5");
  // This name is not a packed code, so the report shows it as it stands instead of as a GUID. No
  // product key is made for it, which is why it is not counted.
  standin::SetRegistryValue(HKEY_CLASSES_ROOT, UpgradeCodeKeyOf(Upgrade), "NOT-PACKED", "");
  standin::SetRegistryValue(HKEY_CLASSES_ROOT, UpgradeCodeKeyOf(Upgrade), Newer, "");
  // The product's key exists but has no DisplayVersion value. Such a product is counted, and as
  // older, unlike the one above that has no key at all.
  standin::AddRegistryKey(HKEY_LOCAL_MACHINE, InstallPropertiesKeyOf(Newer));
  AddInstalledProduct(Upgrade, Same, "2.1.0");
  const CheckFindings findings = Find();
  EXPECT_EQ(findings.result, RequestedFound);
  // The rows follow the order in which the products were added. The version column is as wide as
  // its longest entry, "not installed for the machine" with 29 characters, and two blanks separate
  // it from the next column.
  EXPECT_EQ(Report(findings),
            std::string(Header) +
                "  Product code                            Version                        Against 2.1.0\r\n"
                "  " + OlderGuid + "  2.0.5                          older\r\n"
                "  NOT-PACKED                              not installed for the machine  not counted\r\n"
                "  " + NewerGuid + "  no DisplayVersion              older\r\n"
                "  " + SameGuid + "  2.1.0                          the same\r\n"
                "\r\n"
                "Decision: install, with a cancel (1602) counted as success: the requested "
                "version is installed.\r\n");
  const Answer answer = DetectOf(findings);
  EXPECT_EQ(answer.exitCode, 0);
  // The product that decided the answer is named alone; older and uncounted ones leave no trace in
  // the output.
  EXPECT_EQ(answer.output, "Installed: " + std::string(SameGuid) + " 2.1.0, the requested version\r\n");
}

TEST_F(CheckReportTest, InstalledVersionThatIsNotNumbersIsMarkedWithHowItIsRead) {
  struct Case {
    const char* installed;
    const char* shown;         // the row's version and order columns
    const char* detectOutput;  // after the product code
  };
  // Each field is read up to its first character that is no digit, so "v3" gives 0 and "0-rc1"
  // gives 0, while a leading minus is accepted. The column is at least 7 wide, the length of
  // "Version", plus two blanks; 2.1.0-rc1 with 9 characters widens it. In the last case the line
  // end belongs to the expected text, because it proves that no mark follows.
  const Case cases[] = {
      // A newer version written by hand counts as older: read by its leading digits.
      {"v3.0.0", "v3.0.0   older, not numbers: read as 0.0.0", ""},
      {"3.0.0 ", "3.0.0    newer, not numbers: read as 3.0.0", " 3.0.0 , newer than 2.1.0"},
      {"2.1.0-rc1", "2.1.0-rc1  the same, not numbers: read as 2.1.0",
       " 2.1.0-rc1, the requested version"},
      {"-3", "-3       older, not numbers: read as -3", ""},
      {"", "(empty)  older, not numbers: read as 0", ""},
      // Plain numbers, leading zeros and all: no mark.
      {"02.1.0", "02.1.0   the same\r\n", " 02.1.0, the requested version"},
  };
  for (const Case& c : cases) {
    // The code is the same in each round whatever the version, so the name Same says nothing here
    // about how the version compares.
    AddInstalledProduct(Upgrade, Same, c.installed);
    const CheckFindings findings = Find();
    const std::string report = Report(findings);
    EXPECT_NE(report.find("  " + std::string(SameGuid) + "  " + c.shown), std::string::npos)
        << report;
    // --detect and the decision: as the program decides, nothing written besides.
    const Answer answer = DetectOf(findings);
    EXPECT_EQ(answer.exitCode, 0);
    // An empty detectOutput stands for an older product: the whole output must then be empty,
    // without even the "Installed: " prefix.
    EXPECT_EQ(answer.output, *c.detectOutput == '\0'
                                 ? ""
                                 : "Installed: " + std::string(SameGuid) + c.detectOutput + "\r\n");
    EXPECT_EQ(answer.error, "");
    // Removes this round's product before the next version is added.
    testing_support::ResetPlatform();
  }
}

TEST_F(CheckReportTest, NewerVersionEndsTheWalk) {
  AddInstalledProduct(Upgrade, Older, "2.0.5");
  // Added between the other two on purpose: the walk reads Older, stops at this one and does not
  // reach Same, although Same has exactly the requested version.
  AddInstalledProduct(Upgrade, Newer, "3.0.0");
  AddInstalledProduct(Upgrade, Same, "2.1.0");
  const CheckFindings findings = Find();
  const std::string report = Report(findings);
  EXPECT_NE(report.find("  " + std::string(NewerGuid) + "  3.0.0    newer\r\n"
                        "  The walk ends at the first newer version; products after it are not "
                        "looked at.\r\n\r\nDecision: skip, a newer version is installed.\r\n"),
            std::string::npos)
      << report;
  // The report must not mention the product behind the newer one, since a row for it would claim
  // that it had been examined.
  EXPECT_EQ(report.find(SameGuid), std::string::npos);
  EXPECT_EQ(DetectOf(findings).output,
            "Installed: " + std::string(NewerGuid) + " 3.0.0, newer than 2.1.0\r\n");
}

// Every file the program refuses: the reason, nothing looked up, exit code 2 as the decision;
// --detect cannot decide.
TEST_F(CheckReportTest, RefusedFilesNameTheirReasonAndAreLookedUpNowhere) {
  struct Case {
    std::string upgradeCode, version;
    const char* problem;
  };
  // The advice about putting elements on their own lines is expected for values that are empty or
  // hold a '<', and not for other wrong values such as a leading blank or a "v". Characters count
  // from 1: in "2.1.0</DisplayVersion>" the '<' is number 6. In 2.099999999999 the second field
  // starts at character 3, and its value without the leading zero is still above 2147483647.
  const Case cases[] = {
      {"{6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14}", "2.1.0",
       "The upgrade code {6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14} is a GUID, not its packed form, "
       "so Quillmore.exe refuses the file (exit code 2); write A2C3E1B67D4950F4A812C3D5E7F9B041 "
       "instead."},
      {"6b1e3c2a-94d7-4f05-8a21-3c5d7e9f0b14", "2.1.0",
       "The upgrade code 6b1e3c2a-94d7-4f05-8a21-3c5d7e9f0b14 is a GUID, not its packed form, so "
       "Quillmore.exe refuses the file (exit code 2); write A2C3E1B67D4950F4A812C3D5E7F9B041 "
       "instead."},
      {"A2C3E1B67D4950F4A812C3D5E7F9B04", "2.1.0",
       "The upgrade code is not a packed code of 32 hexadecimal digits (it has 31 hexadecimal "
       "digits where a packed code has 32), so Quillmore.exe refuses the file (exit code 2)."},
      {" A2C3E1B67D4950F4A812C3D5E7F9B041", "2.1.0",
       "The upgrade code is not a packed code of 32 hexadecimal digits (it has ' ' at character "
       "1, which is no hexadecimal digit), so Quillmore.exe refuses the file (exit code 2)."},
      // Values that the layout of the file cut wrong: the problem says how to mend it.
      {"", "2.1.0",
       "The upgrade code is not a packed code of 32 hexadecimal digits (it is empty), so "
       "Quillmore.exe refuses the file (exit code 2). Put each element, with its value, on a "
       "line of its own, as describe writes it."},
      {"<Package><UpgradeCode>A2C3E1B67D4950F4A812C3D5E7F9B041</UpgradeCode>", "2.1.0",
       "The upgrade code is not a packed code of 32 hexadecimal digits (it has '<' at character "
       "1, which is no hexadecimal digit), so Quillmore.exe refuses the file (exit code 2). Put "
       "each element, with its value, on a line of its own, as describe writes it."},
      {Upgrade, "",
       "The requested version is not one to four dotted numbers (it is empty), so Quillmore.exe "
       "refuses the file (exit code 2). Put each element, with its value, on a line of its own, "
       "as describe writes it."},
      {Upgrade, "2.1.0</DisplayVersion> <!-- 2.0.0 -->",
       "The requested version is not one to four dotted numbers (it has '<' at character 6, "
       "where only digits and dots belong (like 2.1.0)), so Quillmore.exe refuses the file (exit "
       "code 2). Put each element, with its value, on a line of its own, as describe writes it."},
      {Upgrade, "v2.1.0",
       "The requested version is not one to four dotted numbers (it has 'v' at character 1, "
       "where only digits and dots belong (like 2.1.0)), so Quillmore.exe refuses the file (exit "
       "code 2)."},
      {Upgrade, "2.1.0.5.1",
       "The requested version is not one to four dotted numbers (it has 5 fields, where "
       "Quillmore.exe takes one to four), so Quillmore.exe refuses the file (exit code 2)."},
      {Upgrade, "2.099999999999",
       "The requested version has a number too large to compare (its field from character 3 is "
       "above 2147483647), so Quillmore.exe refuses the file (exit code 2)."},
  };
  for (const Case& c : cases) {
    // Even a product under the code as written is no answer.
    AddInstalledProduct(c.upgradeCode, Same, "2.1.0");
    // Read just before the walk, so an equal count afterwards shows that the refusal came before
    // any key was opened with this function.
    const int opensBefore = standin::CallCount(standin::Call::RegOpenKeyExA);
    const CheckFindings findings = Find(c.upgradeCode, c.version);
    EXPECT_EQ(standin::CallCount(standin::Call::RegOpenKeyExA), opensBefore) << c.problem;
    const std::string report = Report(findings);
    // Searched as one block, so the problem, the note that nothing was looked up and the decision
    // must follow each other with nothing in between.
    EXPECT_NE(report.find("\r\nProblem: " + std::string(c.problem) +
                          "\r\n\r\nInstalled products: not looked up; Quillmore.exe refuses the "
                          "file first.\r\n\r\nDecision: refuse the description file, with exit "
                          "code 2; no installer is started.\r\n"),
              std::string::npos)
        << report;
    const Answer answer = DetectOf(findings);
    // The tool's own exit code for "cannot decide" is 1; the 2 in the texts is what Quillmore.exe
    // returns for the same file.
    EXPECT_EQ(answer.exitCode, 1);
    EXPECT_EQ(answer.output, "");
    EXPECT_EQ(answer.error, "cannot decide: C:\\pkg\\Quillmore.xml: " + std::string(c.problem));
    testing_support::ResetPlatform();
  }
  // The refusals of a tag's lines, as CheckDescription gives them.
  struct LinesCase {
    DescriptionVerdict verdict;
    const char* problem;
  };
  DescriptionVerdict differ;
  differ.refusal = DisplayVersionValuesDiffer;
  differ.lines = {1, 4, 6};
  differ.firstValue = "2.0.0";
  differ.otherValue = "2.1.0";
  // Copied from differ for its two values, which therefore appear in the expected text even though
  // the tag is now the upgrade code.
  DescriptionVerdict pieces = differ;
  pieces.refusal = UpgradeCodeValuesDiffer;
  pieces.lines = {2, 2};
  DescriptionVerdict none;
  none.refusal = NoUpgradeCodeLine;
  DescriptionVerdict split;
  split.refusal = DisplayVersionAcrossSplit;
  split.lines = {3};
  DescriptionVerdict zeroBytes;
  zeroBytes.refusal = NoDisplayVersionLine;
  // With this flag a missing tag is put down to the file's encoding, so the text advises how to
  // save the file and not how to lay out its lines.
  zeroBytes.zeroBytes = true;
  const LinesCase linesCases[] = {
      {differ,
       "The description file holds <DisplayVersion> on lines 1, 4 and 6 with different values, "
       "2.0.0 and 2.1.0; Quillmore.exe cannot tell which is meant, so Quillmore.exe refuses the "
       "file (exit code 2). Keep the tag on one line, and out of comments."},
      {pieces,
       "The description file holds <UpgradeCode> more than once in line 2, which is read in "
       "pieces of 255 bytes, with different values, 2.0.0 and 2.1.0; Quillmore.exe cannot tell "
       "which is meant, so Quillmore.exe refuses the file (exit code 2). Keep the tag on one "
       "line, and out of comments."},
      {none,
       "The description file holds no line with <UpgradeCode> (the element is missing, or its "
       "tag is written otherwise: tags are matched exactly), so Quillmore.exe refuses the file "
       "(exit code 2). Put each element, with its value, on a line of its own, as describe "
       "writes it."},
      {split,
       "The description file holds <DisplayVersion> across the split of line 3, which is longer "
       "than 255 bytes and read in pieces of 255 bytes: no piece holds the tag whole, so "
       "Quillmore.exe refuses the file (exit code 2). Put each element, with its value, on a "
       "line of its own, as describe writes it."},
      {zeroBytes,
       "The description file holds no line with <DisplayVersion>: it holds zero bytes (UTF-16 "
       "saved without its byte order mark, say), so Quillmore.exe refuses the file (exit code "
       "2). Save it as ANSI, UTF-8 or UTF-16 with a byte order mark."},
  };
  for (const LinesCase& c : linesCases) {
    // The upgrade code and 2.0.0 are both well formed, so the one problem expected can only come
    // from the verdict.
    const CheckFindings findings =
        FindInstalledProducts(L"C:\\pkg\\Quillmore.xml", Upgrade, "2.0.0", c.verdict);
    EXPECT_EQ(findings.problems, std::vector<std::wstring>{testing_support::Wide(c.problem)});
    EXPECT_EQ(DetectOf(findings).error,
              "cannot decide: C:\\pkg\\Quillmore.xml: " + std::string(c.problem));
  }
  // The counterpart to the refusals: the default values raise no problem, even with nothing
  // installed.
  EXPECT_TRUE(Find().problems.empty());
}

TEST_F(CheckReportTest, DecisionsThatRestOnTheNumberOfFields) {
  struct Case {
    const char* requested;
    const char* installed;
    const char* order;  // the row's order column
    const char* note;   // the decision's reason, or nothing
  };
  const Case cases[] = {
      {"2.1.0", "2.1.0.5", "newer, by 4 fields against 3, the shared ones equal",
       "; the result comes from the number of fields: the installed 2.1.0.5 has 4 fields, the "
       "requested 2.1.0 has 3, the fields both have are equal, and Quillmore.exe counts the "
       "version with more fields as newer"},
      {"2.1.0.0", "2.1.0", "older, by 3 fields against 4, the shared ones equal",
       "; the result comes from the number of fields: the installed 2.1.0 has 3 fields, the "
       "requested 2.1.0.0 has 4, the fields both have are equal, and Quillmore.exe counts the "
       "version with more fields as newer"},
      {"2.0", "2", "older, by 1 field against 2, the shared ones equal",
       "; the result comes from the number of fields: the installed 2 has 1 field, the "
       "requested 2.0 has 2, the fields both have are equal, and Quillmore.exe counts the "
       "version with more fields as newer"},
      // The numbers decide: no note, whatever the number of fields.
      {"2.1.0.5", "3.0.0", "newer", ""},
      {"2.1", "1.0.0", "older", ""},
      {"2.1.0", "3.0.0", "newer", ""},
      {"2.1.0", "1.0.0", "older", ""},
  };
  for (const Case& c : cases) {
    testing_support::ResetPlatform();
    AddInstalledProduct(Upgrade, Older, c.installed);
    const CheckFindings findings = Find(Upgrade, c.requested);
    const std::string report = Report(findings);
    // The version column is as wide as its heading, "Version".
    const std::string installed = c.installed;
    // Nine is the heading's 7 characters plus two blanks. No installed version in the table is
    // longer than 7, so the subtraction cannot go below 2; a longer one would widen the column and
    // break this row.
    const std::string row = "  " + std::string(OlderGuid) + "  " + installed +
                            std::string(9 - installed.size(), ' ') + c.order + "\r\n";
    EXPECT_NE(report.find(row), std::string::npos) << report;
    // No case has equal versions, so the walk ends with a newer version or with none, and two
    // wordings are enough.
    const char* decision = findings.result == NewerFound ? "skip, a newer version is installed"
                                                         : "install";
    // The full stop and line end follow the note directly, so a case without a note also proves
    // that nothing was added to the decision.
    EXPECT_NE(report.find("\r\nDecision: " + std::string(decision) + c.note + ".\r\n"),
              std::string::npos)
        << report;
    // --detect answers as the program decides, and says nothing more: the note is check's.
    const Answer answer = DetectOf(findings);
    EXPECT_EQ(answer.exitCode, 0);
    // Output appears exactly when a newer or the requested version was found; an older product
    // alone gives an empty one.
    EXPECT_EQ(answer.output.empty(), findings.result == NoneOrOlder) << answer.output;
    EXPECT_EQ(answer.error, "");
  }
  // Behind a newer product decided by its numbers, an older one by its fields changes nothing.
  testing_support::ResetPlatform();
  AddInstalledProduct(Upgrade, Older, "1.0");
  AddInstalledProduct(Upgrade, Newer, "3.0.0");
  // The walk is decided by 3.0.0, whose first field 3 is above the requested 2, so the number of
  // fields has no part in the result and the note is empty.
  EXPECT_EQ(FieldCountNote(Find()), L"");
}

TEST_F(CheckReportTest, UpgradeCodeUnpackedOrEmpty) {
  // The GUID's digits without dashes: 6B1E3C2A94D74F058A213C5D7E9F0B14, installed under
  // its packed code.
  AddInstalledProduct(Upgrade, Same, "2.1.0");
  // These are 32 hexadecimal digits, so the value has the form of a packed code and is looked up,
  // unlike a GUID with dashes. Its key is missing, while the key of its packed form exists.
  const CheckFindings unpacked = Find("6B1E3C2A94D74F058A213C5D7E9F0B14");
  EXPECT_EQ(unpacked.packedFormWithKey, Upgrade);
  const std::string problem =
      "The upgrade code 6B1E3C2A94D74F058A213C5D7E9F0B14 has no key, but its digits read as a "
      "GUID without dashes and packed do: it was not packed, so no product is ever found; write "
      "A2C3E1B67D4950F4A812C3D5E7F9B041 instead.";
  const std::string report = Report(unpacked);
  EXPECT_NE(report.find("\r\nProblem: " + problem + "\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("  none: the key does not exist\r\n"), std::string::npos) << report;
  // The problem is a hint and not a refusal: Quillmore.exe would accept this file and find
  // nothing, so --detect gives that same answer with exit code 0.
  const Answer answer = DetectOf(unpacked);
  EXPECT_EQ(answer.exitCode, 0);
  EXPECT_EQ(answer.output, "");
  EXPECT_EQ(answer.error, "");
  // A packed code whose digits pack to no key is only missing.
  EXPECT_EQ(Find("A2C3E1B67D4950F4A812C3D5E7F9B042").packedFormWithKey, "");

  // An empty code is looked up nowhere, though the parent key holds upgrade codes.
  const int opensBefore = standin::CallCount(standin::Call::RegOpenKeyExA);
  const std::string empty = Report(Find(""));
  // An unchanged count shows that the empty code did not lead to opening the parent key, whose
  // path remains when nothing is appended to the prefix.
  EXPECT_EQ(standin::CallCount(standin::Call::RegOpenKeyExA), opensBefore);
  EXPECT_NE(empty.find("Installed products: not looked up"), std::string::npos) << empty;
}

TEST_F(CheckReportTest, RegistryFailures) {
  struct Case {
    standin::Call call;
    int nth;
    const char* row;    // in the report
    const char* error;  // of --detect, when nothing was found
  };
  // The walk opens the upgrade code's key first and the product's InstallProperties second, which
  // is what the numbers 1 and 2 select. A product whose key cannot be opened is not counted, and
  // one whose version cannot be read counts as older. In both cases --detect still reports an
  // error, because the unread product might have been the requested one.
  const Case cases[] = {
      {standin::Call::RegOpenKeyExA, 1,
       "  none: HKEY_CLASSES_ROOT\\INSTALLER\\UpgradeCodes\\A2C3E1B67D4950F4A812C3D5E7F9B041 "
       "could not be opened, error 5\r\n",
       "cannot decide: HKEY_CLASSES_ROOT\\INSTALLER\\UpgradeCodes\\"
       "A2C3E1B67D4950F4A812C3D5E7F9B041 could not be opened, error 5."},
      {standin::Call::RegOpenKeyExA, 2, "key unreadable, error 5  not counted\r\n",
       "cannot decide: HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
       "Installer\\UserData\\S-1-5-18\\Products\\C7A5F3D1E2B9D6C4E8F01A2B3C4D5E20\\"
       "InstallProperties could not be opened, error 5."},
      {standin::Call::RegQueryValueExA, 1, "DisplayVersion unreadable, error 5  older\r\n",
       "cannot decide: the DisplayVersion of HKEY_LOCAL_MACHINE\\SOFTWARE\\"},
      {standin::Call::RegEnumValueA, 1,
       "  The walk ended early: the values of HKEY_CLASSES_ROOT\\INSTALLER\\UpgradeCodes\\"
       "A2C3E1B67D4950F4A812C3D5E7F9B041 could not be read, error 5.\r\n",
       "cannot decide: the values of HKEY_CLASSES_ROOT\\"},
  };
  for (const Case& c : cases) {
    // Clears the failure planted in the round before along with its product, so each case meets
    // just its own failure.
    testing_support::ResetPlatform();
    AddInstalledProduct(Upgrade, Older, "2.0.5");
    // The last argument is the error code the failed call returns; it reappears as "error 5" in
    // the expected texts.
    standin::FailCalls(c.call, c.nth, 1, 5);
    const CheckFindings findings = Find();
    const std::string report = Report(findings);
    EXPECT_NE(report.find(c.row), std::string::npos) << report;
    const Answer answer = DetectOf(findings);
    EXPECT_EQ(answer.exitCode, 1) << c.row;
    // Compares the beginning only, since some of the table's texts stop in the middle of a key
    // path.
    EXPECT_EQ(answer.error.rfind(c.error, 0), 0u) << answer.error;
  }
  // What was found still answers: the requested version is there, the failure came after.
  testing_support::ResetPlatform();
  AddInstalledProduct(Upgrade, Same, "2.1.0");
  AddInstalledProduct(Upgrade, Older, "2.0.5");
  // The first open is the upgrade code's key, the second belongs to Same and the third to Older.
  // The failure thus hits after the requested version was found, and another number here would
  // test something else.
  standin::FailCalls(standin::Call::RegOpenKeyExA, 3, 1, 5);
  const Answer answer = DetectOf(Find());
  EXPECT_EQ(answer.exitCode, 0);
  EXPECT_EQ(answer.output, "Installed: " + std::string(SameGuid) + " 2.1.0, the requested version\r\n");
}

}  // namespace
