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
    const std::wstring path = L"C:\\pkg\\Quillmore.xml";
    return CheckDescriptionFile(path, ExtractTagValue(ReadTaggedLine(path, "<UpgradeCode>")),
                                ExtractTagValue(ReadTaggedLine(path, "<DisplayVersion>")));
  }
};

constexpr char Packed[] = "1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0";
constexpr char End[] = " Application will be terminated with ExitCode 2.";
constexpr char NotPacked[] =
    "UpgradeCode from xml-file is not a packed code of 32 hexadecimal digits.";
constexpr char NotDotted[] =
    "DisplayVersion from xml-file is not a version of one to four dotted numbers.";

std::string File(const std::string& code, const std::string& version) {
  return "<?xml version=\"1.0\"?>\r\n<Package>\r\n  <UpgradeCode>" + code +
         "</UpgradeCode>\r\n  <DisplayVersion>" + version + "</DisplayVersion>\r\n</Package>\r\n";
}

TEST_F(DescriptionCheckTest, ShapesThatCannotBeRightAreRefusedFirstFailingCheckFirst) {
  const std::string guidLine =
      "UpgradeCode from xml-file is a GUID, not its packed form: write " + std::string(Packed) +
      " instead.";
  const std::string padding(300, 'x');
  struct Case {
    std::string file;
    std::string line;  // without the common end; empty for a usable file
  };
  const Case cases[] = {
      {File(Packed, "2.1.0"), ""},
      {File("1d8f5a3c2b7e09c4a8b6c5d4e3f2a1b0", "2.1.0.5"), ""},
      // A GUID with only its dashes removed is 32 digits: only `check` can tell.
      {File("C3A5F8D1E7B24C908A6B5C4D3E2F1A0B", "7"), ""},
      {"", NotPacked},
      {"<?xml version=\"1.0\"?><Package><UpgradeCode>" + std::string(Packed) +
           "</UpgradeCode><DisplayVersion>2.1.0</DisplayVersion></Package>",
       NotPacked},
      {File("{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B}", "2.1.0"), guidLine},
      {File("c3a5f8d1-e7b2-4c90-8a6b-5c4d3e2f1a0b", "2.1.0"), guidLine},
      {File("{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B", "2.1.0"), NotPacked},
      {File(" " + std::string(Packed) + " ", "2.1.0"), NotPacked},
      {File(std::string(Packed) + "0", "2.1.0"), NotPacked},
      {File("1D8F5A3C2B7E09C4A8B6C5D4E3F2A1BG", "2.1.0"), NotPacked},
      {File("", "2.1.0"), NotPacked},
      {File(Packed, ""), NotDotted},
      {File(Packed, "2.1.0.5.1"), NotDotted},
      {File(Packed, " 2.1.0"), NotDotted},
      {File(Packed, "2.1.0 "), NotDotted},
      {File(Packed, "v2.1.0"), NotDotted},
      {File(Packed, "2..1"), NotDotted},
      {File(Packed, ".2.1"), NotDotted},
      {File(Packed, "2.1."), NotDotted},
      {File(Packed, "+2.1"), NotDotted},
      {File(Packed, "2,1"), NotDotted},
      {File(Packed, "\xEF\xBC\x92.1"), NotDotted},  // a full-width digit
      // A comment naming a tag in front of the element: the first line would win.
      {"<!-- previous release: <DisplayVersion>2.0.0</DisplayVersion> -->\r\n" +
           File(Packed, "2.1.0"),
       "The xml-file holds <DisplayVersion> on more than one line."},
      // The upgrade code is checked first, then the version; tags before values.
      {File("{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B}", "x") + "<UpgradeCode>\r\n",
       "The xml-file holds <UpgradeCode> on more than one line."},
      {File("", "") + "<DisplayVersion>\r\n",
       "The xml-file holds <DisplayVersion> on more than one line."},
      {File("", "x"), NotPacked},
  };
  for (const Case& c : cases) {
    const DescriptionVerdict verdict = VerdictOn(c.file);
    EXPECT_EQ(RefusalLine(verdict), c.line.empty() ? "" : c.line + End) << c.file;
  }
}

TEST_F(DescriptionCheckTest, RepeatedTagNamesTheLinesEachPieceOfALongLineCounting) {
  // Lines 2 and 5 (CR LF and LF ends alike); line 5 holds the tag in its second piece of 255
  // bytes as well as in its first.
  const DescriptionVerdict verdict =
      VerdictOn("<Package>\r\n<UpgradeCode>" + std::string(Packed) +
                "</UpgradeCode>\n\r\n<DisplayVersion>1</DisplayVersion>\n<UpgradeCode>" +
                std::string(300, ' ') + "<UpgradeCode>\n");
  EXPECT_EQ(verdict.refusal, UpgradeCodeOnSeveralLines);
  EXPECT_EQ(verdict.lines, (std::vector<unsigned long>{2, 5, 5}));

  // One long line, the tag in one piece only: nothing repeated.
  EXPECT_EQ(VerdictOn(std::string(250, ' ') + "<UpgradeCode>" + Packed +
                      "</UpgradeCode>\n<DisplayVersion>1</DisplayVersion>\n")
                .refusal,
            UpgradeCodeNotPacked);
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
