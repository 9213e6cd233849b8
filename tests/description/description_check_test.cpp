// What the run refuses before it looks anything up, decided from the file as it is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/test_support.h"
#include "description/description_check.h"
#include "description/description_file.h"

namespace {

using testing_support::WriteFile;

class DescriptionCheckTest : public testing_support::WorkDirectoryTest {
 protected:
  static constexpr char Path[] = "C:\\pkg\\Quillmore.xml";

  // The verdict on the file as the program reads it.
  static DescriptionVerdict VerdictOn(const std::string& content) {
    WriteFile(Path, content);
    return CheckDescription(ReadDescriptionFile(L"C:\\pkg\\Quillmore.xml"));
  }
};

constexpr char Packed[] = "1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0";
constexpr char End[] = " Application will be terminated with ExitCode 2.";
constexpr char NotPacked[] =
    "UpgradeCode from xml-file is not a packed code of 32 hexadecimal digits.";
constexpr char NotDotted[] =
    "DisplayVersion from xml-file is not a version of one to four dotted numbers.";
constexpr char TooLarge[] = "DisplayVersion from xml-file has a number above 2147483647.";
constexpr char CodesDiffer[] =
    "The xml-file holds <UpgradeCode> on more than one line, with different values.";
constexpr char VersionsDiffer[] =
    "The xml-file holds <DisplayVersion> on more than one line, with different values.";
constexpr char NoCode[] = "The xml-file holds no line with <UpgradeCode>.";
constexpr char NoVersion[] = "The xml-file holds no line with <DisplayVersion>.";
constexpr char CodeAcrossSplit[] =
    "The xml-file holds <UpgradeCode> across the split of a line longer than 255 bytes: put each "
    "element on a line of its own.";
constexpr char VersionAcrossSplit[] =
    "The xml-file holds <DisplayVersion> across the split of a line longer than 255 bytes: put "
    "each element on a line of its own.";

std::string File(const std::string& code, const std::string& version) {
  return "<?xml version=\"1.0\"?>\r\n<Package>\r\n  <UpgradeCode>" + code +
         "</UpgradeCode>\r\n  <DisplayVersion>" + version + "</DisplayVersion>\r\n</Package>\r\n";
}

TEST_F(DescriptionCheckTest, ShapesThatCannotBeRightAreRefusedFirstFailingCheckFirst) {
  const std::string guidLine =
      "UpgradeCode from xml-file is a GUID, not its packed form: write " + std::string(Packed) +
      " instead.";
  struct Case {
    std::string file;
    std::string line;  // without the common end; empty for a usable file
  };
  const Case cases[] = {
      {File(Packed, "2.1.0"), ""},
      {File("1d8f5a3c2b7e09c4a8b6c5d4e3f2a1b0", "2.1.0.5"), ""},
      // A GUID with only its dashes removed is 32 digits: only `check` can tell.
      {File("C3A5F8D1E7B24C908A6B5C4D3E2F1A0B", "7"), ""},
      {"", NoCode},
      {"<?xml version=\"1.0\"?><Package><UpgradeCode>" + std::string(Packed) +
           "</UpgradeCode><DisplayVersion>2.1.0</DisplayVersion></Package>",
       NotPacked},
      {File("{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B}", "2.1.0"), guidLine},
      {File("c3a5f8d1-e7b2-4c90-8a6b-5c4d3e2f1a0b", "2.1.0"), guidLine},
      {File("{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B", "2.1.0"), NotPacked},
      {File(" " + std::string(Packed) + " ", " 2.1.0 "), ""},
      {File(std::string(Packed) + "0", "2.1.0"), NotPacked},
      {File("1D8F5A3C2B7E09C4A8B6C5D4E3F2A1BG", "2.1.0"), NotPacked},
      {File("", "2.1.0"), NotPacked},
      {File(Packed, ""), NotDotted},
      {File(Packed, "2.1.0.5.1"), NotDotted},
      {File(Packed, "2 .1.0"), NotDotted},
      {File(Packed, "2.1.0\xA0"), NotDotted},  // a no-break space is no ASCII white space
      {File(Packed, "v2.1.0"), NotDotted},
      {File(Packed, "2..1"), NotDotted},
      {File(Packed, ".2.1"), NotDotted},
      {File(Packed, "2.1."), NotDotted},
      {File(Packed, "+2.1"), NotDotted},
      {File(Packed, "2,1"), NotDotted},
      {File(Packed, "\xEF\xBC\x92.1"), NotDotted},  // a full-width digit
      {File(Packed, "2147483647.0.0.2147483647"), ""},
      {File(Packed, "00000000002147483647"), ""},  // leading zeros do not count
      {File(Packed, "2147483648"), TooLarge},
      {File(Packed, "1.2.3.4294967297"), TooLarge},  // 2^32 + 1: nothing wraps around
      {File(Packed, "1.99999999999999999999999"), TooLarge},
      // A comment naming another version, before or after the element: which is meant?
      {"<!-- previous release: <DisplayVersion>2.0.0</DisplayVersion> -->\r\n" +
           File(Packed, "2.1.0"),
       VersionsDiffer},
      {File(Packed, "2.1.0") + "<!-- <DisplayVersion>2.0.0</DisplayVersion> -->\r\n",
       VersionsDiffer},
      {File(Packed, "2.1.0") + "<!-- <UpgradeCode>" + Packed + "0</UpgradeCode> -->\r\n",
       CodesDiffer},
      // The same value again, white space aside: the file can only mean one thing.
      {"<!-- <DisplayVersion> 2.1.0</DisplayVersion> -->\r\n" + File(Packed, "2.1.0") +
           "<!-- <UpgradeCode>\t" + Packed + "</UpgradeCode> -->",
       ""},
      // Each piece of 255 bytes that holds the tag gives a value: here the comment's.
      {File(Packed, "2.1.0") + std::string(300, ' ') + "<DisplayVersion>2.0</DisplayVersion>\n",
       VersionsDiffer},
      // No line holds a tag: misspelled, missing, in another letter case.
      {"<UpgradCode>" + std::string(Packed) + "</UpgradCode>\n<DisplayVersion>2</DisplayVersion>",
       NoCode},
      {"<DisplayVersion>2.1.0</DisplayVersion>\n", NoCode},
      {"<UpgradeCode>" + std::string(Packed) + "</UpgradeCode>\n", NoVersion},
      {File(Packed, "2.1.0") + "<upgradecode>1</upgradecode>\n", ""},
      {"<upgradecode>" + std::string(Packed) + "</upgradecode>\n<DisplayVersion>2</DisplayVersion>",
       NoCode},

      // The order of the checks: a tag across a split, values that differ, a tag on no line,
      // each "<UpgradeCode>" first; the code; the version, malformed before too large.
      {"<DisplayVersion>1</DisplayVersion>\n<DisplayVersion>2</DisplayVersion>\n" +
           std::string(250, ' ') + "<UpgradeCode>x</UpgradeCode>" + std::string(240, ' ') +
           "<DisplayVersion>3</DisplayVersion>\n",
       CodeAcrossSplit},
      {"<DisplayVersion>1</DisplayVersion>\n<DisplayVersion>2</DisplayVersion>\n" +
           std::string(500, ' ') + "<DisplayVersion>3</DisplayVersion>\n",
       VersionAcrossSplit},
      {"<UpgradeCode>1</UpgradeCode>\n<UpgradeCode>2</UpgradeCode>\n"
       "<DisplayVersion>1</DisplayVersion>\n<DisplayVersion>2</DisplayVersion>\n",
       CodesDiffer},
      {"<DisplayVersion>1</DisplayVersion>\n<DisplayVersion>2</DisplayVersion>\n", VersionsDiffer},
      {"<A/>", NoCode},
      {File("{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B}", "x"), guidLine},
      {File("", "x"), NotPacked},
      {File(Packed, "99999999999.1.2.3.4"), NotDotted},
      {File(Packed, "99999999999x"), NotDotted},
  };
  for (const Case& c : cases) {
    const DescriptionVerdict verdict = VerdictOn(c.file);
    EXPECT_EQ(RefusalLine(verdict), c.line.empty() ? "" : c.line + End) << c.file;
  }
}

TEST_F(DescriptionCheckTest, WhiteSpaceAroundEachValueIsNoPartOfIt) {
  // A line feed ends the line, so inside an element it cannot stand (ExtractTagValue's table
  // has it); a CR without one is no line end.
  for (const char space : {' ', '\t', '\r', '\v', '\f'}) {
    const std::string blank(1, space);
    for (const std::string& file :
         {File(blank + Packed, "2.1.0"), File(Packed + blank, "2.1.0"),
          File(Packed, blank + "2.1.0"), File(Packed, "2.1.0" + blank),
          File(blank + Packed + blank + blank, blank + blank + "2.1.0" + blank)}) {
      WriteFile(Path, file);
      const DescriptionContent content = ReadDescriptionFile(L"C:\\pkg\\Quillmore.xml");
      EXPECT_EQ(FirstValue(content.upgradeCodes), Packed) << testing::PrintToString(file);
      EXPECT_EQ(FirstValue(content.displayVersions), "2.1.0") << testing::PrintToString(file);
      EXPECT_EQ(CheckDescription(content).refusal, DescriptionUsable);
    }
  }
}

TEST_F(DescriptionCheckTest, ValuesThatDifferNameTheLinesAndBothValues) {
  // Lines 2, 4 and 5 (CR LF and LF ends alike); line 4 repeats the value, line 5 holds the
  // tag in its second piece of 255 bytes as well as in its first.
  const DescriptionVerdict verdict =
      VerdictOn("<Package>\r\n<UpgradeCode>" + std::string(Packed) +
                "</UpgradeCode>\n\r\n <UpgradeCode> " + Packed +
                "</UpgradeCode>\n<UpgradeCode>x</UpgradeCode>" + std::string(300, ' ') +
                "<UpgradeCode>y</UpgradeCode>\n<DisplayVersion>1</DisplayVersion>\n");
  EXPECT_EQ(verdict.refusal, UpgradeCodeValuesDiffer);
  EXPECT_EQ(verdict.lines, (std::vector<unsigned long>{2, 4, 5, 5}));
  EXPECT_EQ(verdict.firstValue, Packed);
  EXPECT_EQ(verdict.otherValue, "x");
}

TEST_F(DescriptionCheckTest, TagAcrossTheSplitOfALongLineIsRefusedFirst) {
  struct Case {
    const char* name;
    std::string file;
    DescriptionRefusal refusal;
    unsigned long line;     // the line named for a tag across a split
    std::string version;    // as the run logs it: the first piece that holds the tag whole
  };
  const std::string code = "<UpgradeCode>" + std::string(Packed) + "</UpgradeCode>\n";
  const std::string element = "<DisplayVersion>2.1.0</DisplayVersion>\n";
  const std::string comment = "<!-- previous release: <DisplayVersion>2.0.0</DisplayVersion> -->\n";
  const std::string description = "<Description>" + std::string(220, 'd') + "</Description>";
  const Case cases[] = {
      // The comment's old version on an earlier line is the only one read whole.
      {"across byte 255, after a comment", "<Package>\n" + code + comment + description +
           element, DisplayVersionAcrossSplit, 4, "2.0.0"},
      {"across byte 255 alone", code + description + element, DisplayVersionAcrossSplit, 2, ""},
      {"across byte 255, the element again after it", code + description + element + element,
       DisplayVersionAcrossSplit, 2, "2.1.0"},
      {"across byte 510", code + std::string(500, ' ') + element, DisplayVersionAcrossSplit, 2,
       ""},
      {"only the bracket in the next piece", code + std::string(240, ' ') + element,
       DisplayVersionAcrossSplit, 2, ""},
      {"only the bracket in the first piece", code + std::string(254, ' ') + element,
       DisplayVersionAcrossSplit, 2, ""},
      {"the upgrade code first", std::string(250, ' ') + code + std::string(250, ' ') + element,
       UpgradeCodeAcrossSplit, 1, ""},
      // Wholly inside a piece: read as any line.
      {"tag at the start of the second piece", code + std::string(255, ' ') + element,
       DescriptionUsable, 0, "2.1.0"},
      {"tag ending the first piece", code + std::string(239, ' ') + "<DisplayVersion>2.1.0\n",
       VersionNotDotted, 0, ""},
      {"element ending in the second piece", code + std::string(200, ' ') + element,
       DescriptionUsable, 0, "2.1.0"},
      // A zero byte ends a piece's text: nothing of it reaches the next piece.
      {"zero byte before the split", code + std::string(1, '\0') + std::string(239, ' ') +
           element + element, DescriptionUsable, 0, "2.1.0"},
  };
  for (const Case& c : cases) {
    const DescriptionVerdict verdict = VerdictOn(c.file);
    EXPECT_EQ(verdict.refusal, c.refusal) << c.name;
    if (c.line != 0) {
      EXPECT_EQ(verdict.lines, std::vector<unsigned long>{c.line}) << c.name;
    }
    EXPECT_EQ(FirstValue(ReadDescriptionFile(L"C:\\pkg\\Quillmore.xml").displayVersions),
              c.version) << c.name;
  }
}

TEST_F(DescriptionCheckTest, ZeroBytesAreNamedWhenNoLineHoldsTheTag) {
  // UTF-16 saved without its byte order mark: every other byte zero.
  std::string utf16;
  for (char c : File(Packed, "2.1.0")) utf16 += std::string{c, '\0'};
  EXPECT_EQ(RefusalLine(VerdictOn(utf16)),
            "The xml-file holds no line with <UpgradeCode>: it holds zero bytes; save it as ANSI, "
            "UTF-8 or UTF-16 with a byte order mark. Application will be terminated with "
            "ExitCode 2.");
  // A zero byte after the values does not keep a sound file from being read.
  EXPECT_EQ(VerdictOn(File(Packed, "2.1.0") + std::string(1, '\0')).refusal, DescriptionUsable);
  const DescriptionVerdict noVersion =
      VerdictOn("<UpgradeCode>" + std::string(Packed) + "</UpgradeCode>\n" + std::string(1, '\0'));
  EXPECT_EQ(noVersion.refusal, NoDisplayVersionLine);
  EXPECT_TRUE(noVersion.zeroBytes);
}

TEST(DescriptionValues, GuidGetsItsPackedFormInUpperCase) {
  const DescriptionVerdict verdict =
      CheckDescriptionValues("{c3a5f8d1-e7b2-4c90-8a6b-5c4d3e2f1a0b}", "2.1.0");
  EXPECT_EQ(verdict.refusal, UpgradeCodeIsGuid);
  EXPECT_EQ(verdict.packedForm, Packed);
  EXPECT_EQ(CheckDescriptionValues(Packed, "0.0.0.0").refusal, DescriptionUsable);
  EXPECT_EQ(RefusalLine(CheckDescriptionValues(Packed, "1.2.3")), "");
}

}  // namespace
