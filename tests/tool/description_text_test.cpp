/*
 * Holds the tool's words about a version against the program's verdict: the same strings go to
 * VersionProblem, which answers in text, and to CheckDescriptionValues, which answers with a
 * refusal. IsPlainNumbers is checked beside them because it draws its line elsewhere and still
 * accepts some refused versions. The last test does the same for a whole file: the text from
 * DescriptionFileText is written out, read back by ReadDescriptionFile and judged by
 * CheckDescription.
 */
#include <gtest/gtest.h>

#include <string>

#include "../support/test_support.h"
#include "description/description_check.h"
#include "description/description_file.h"
#include "tool/description_text.h"

namespace {

// Well-formed and the same in each call, so a change in the refusal comes from the version.
constexpr char Packed[] = "1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0";

TEST(DescriptionTextTest, VersionsThatAreDottedNumbers) {
  // A field is limited by its value, not its length: the last entry has 20 digits but is still
  // 2147483647, the largest signed 32-bit number.
  for (const char* version : {"2", "2.1.0", "0.0.0", "255.255.65535", "2.01.0", "1.2.3.4",
                              "2147483647.0", "00000000002147483647"}) {
    EXPECT_EQ(VersionProblem(version), "") << version;
    EXPECT_EQ(CheckDescriptionValues(Packed, version).refusal, DescriptionUsable) << version;
    EXPECT_TRUE(IsPlainNumbers(version)) << version;
  }
  // The question is whether a fourth field exists, not whether the count is right, so five fields
  // also answer yes.
  EXPECT_FALSE(HasFourthField("2.1.0"));
  EXPECT_TRUE(HasFourthField("2.1.0.7"));
  EXPECT_TRUE(HasFourthField("1.2.3.4.5"));
}

TEST(DescriptionTextTest, VersionsThatAreNot) {
  // The words are the tool's, the verdict the program's: each version is refused by the
  // program for the reason the words give. Too many fields, or one too large, are still plain
  // numbers, as an installed version that the check marks as none.
  struct Case {
    const char* version;
    // The start of the expected message; a row may leave off the rest.
    const char* problem;
    DescriptionRefusal refusal;
    bool plainNumbers;
  };
  // Positions in the messages count from 1: the dash of "2.1-beta" has index 3 and is reported at
  // character 4.
  const Case cases[] = {
      {"", "it is empty", VersionNotDotted, false},
      {"v2.1.0", "it has 'v' at character 1, where only digits and dots belong",
       VersionNotDotted, false},
      {"2.1.0 ", "it has ' ' at character 6", VersionNotDotted, false},
      {"2.1-beta", "it has '-' at character 4", VersionNotDotted, false},
      {".2.1", "it has a dot at character 1 with no number before it", VersionNotDotted, false},
      {"2..1", "it has a dot at character 3 with no number before it", VersionNotDotted, false},
      {"2.1.", "it ends with a dot", VersionNotDotted, false},
      {"2.2147483648", "its field from character 3 is above 2147483647", VersionFieldTooLarge,
       true},
      {"99999999999999999999999", "its field from character 1 is above 2147483647",
       VersionFieldTooLarge, true},
      {"1.2.3.4.5", "it has 5 fields, where Quillmore.exe takes one to four", VersionNotDotted,
       true},
      {"10.20.30.40.50.60", "it has 6 fields", VersionNotDotted, true},
      // A field too large is named only when nothing else is wrong, as the program checks.
      {"99999999999.2.3.4.5", "it has 5 fields", VersionNotDotted, true},
      {"99999999999x", "it has 'x' at character 12", VersionNotDotted, false},
      {"1.2.3.4.5x", "it has 'x' at character 10", VersionNotDotted, false},
      {"1.2.3.4.5.", "it ends with a dot", VersionNotDotted, false},
  };
  for (const Case& c : cases) {
    // rfind from position 0 can match nowhere but at the start, which makes this a prefix test.
    EXPECT_EQ(VersionProblem(c.version).rfind(c.problem, 0), 0u)
        << c.version << ": " << VersionProblem(c.version);
    EXPECT_EQ(CheckDescriptionValues(Packed, c.version).refusal, c.refusal) << c.version;
    EXPECT_EQ(IsPlainNumbers(c.version), c.plainNumbers) << c.version;
  }
}

class DescriptionFileTextTest : public testing_support::WorkDirectoryTest {};

TEST_F(DescriptionFileTextTest, ProgramReadsWhatIsWritten) {
  const std::string text = DescriptionFileText("1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0", "2.1.0.7");
  EXPECT_EQ(text,
            "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<Package>\r\n"
            "  <UpgradeCode>1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0</UpgradeCode>\r\n"
            "  <DisplayVersion>2.1.0.7</DisplayVersion>\r\n</Package>\r\n");
  testing_support::WriteFile("Quillmore.xml", text);
  const DescriptionContent content = ReadDescriptionFile(L"Quillmore.xml");
  EXPECT_EQ(FirstValue(content.upgradeCodes), "1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0");
  EXPECT_EQ(FirstValue(content.displayVersions), "2.1.0.7");
  // The values must also pass as a pair, not just come back unchanged.
  EXPECT_EQ(CheckDescription(content).refusal, DescriptionUsable);
}

}  // namespace
