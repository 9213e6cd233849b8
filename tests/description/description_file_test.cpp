#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/test_support.h"
#include "description/description_file.h"
#include "platform/standin/control.h"

namespace {

using testing_support::WriteFile;

class DescriptionFileTest : public testing_support::WorkDirectoryTest {};

constexpr char Upgrade[] = "<UpgradeCode>";
constexpr char Version[] = "<DisplayVersion>";

TEST(TagValue, BetweenFirstClosingAndLastOpeningBracket) {
  struct Case {
    std::string line;
    std::string value;
  };
  const Case cases[] = {
      {"<DisplayVersion>2.1.0</DisplayVersion>", "2.1.0"},
      {"  <UpgradeCode>ABCD</UpgradeCode>\n", "ABCD"},
      {"<DisplayVersion> 2.1.0 </DisplayVersion>", " 2.1.0 "},
      {"<DisplayVersion></DisplayVersion>", ""},
      {"<DisplayVersion>2.1.0\n", ""},
      {"<DisplayVersion>2.1.0</DisplayVersion> <!-- note -->", "2.1.0</DisplayVersion> "},
      {"<Name>X</Name><DisplayVersion>2.1.0</DisplayVersion>", "X</Name><DisplayVersion>2.1.0"},
      {"<!-- <DisplayVersion> -->", ""},
      {"no brackets", ""},
      {"only > here", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtractTagValue(c.line), c.value) << c.line;
}

TEST_F(DescriptionFileTest, BracketAsSecondByteOfDoubleByteCharacterIsNoBracket) {
  standin::SetAnsiCodePage(932);
  // 0x81 is a lead byte in code page 932: the byte after it belongs to the same character.
  EXPECT_EQ(ExtractTagValue("<DisplayVersion>1.0\x81<\n"), "");
  EXPECT_EQ(ExtractTagValue("\x81><T>v</T>"), "v");
  EXPECT_EQ(ExtractTagValue("<T>\x95\x5C\x81<</T>"), "\x95\x5C\x81<");
}

TEST_F(DescriptionFileTest, FindsTheFirstLineHoldingTheTag) {
  struct Case {
    const char* name;
    std::string file;
    const char* tag;
    std::string line;
  };
  const std::string pad250(250, 'x');
  const std::string pad255(255, 'x');
  const std::string pad230(230, 'x');
  const Case cases[] = {
      {"typical file", "<?xml version=\"1.0\"?>\n<Product>\n  <UpgradeCode>ABCD</UpgradeCode>\n"
       "  <DisplayVersion>2.1.0</DisplayVersion>\n</Product>\n",
       Version, "  <DisplayVersion>2.1.0</DisplayVersion>\n"},
      {"CR LF read as LF", "<Product>\r\n  <UpgradeCode>ABCD</UpgradeCode>\r\n</Product>\r\n", Upgrade,
       "  <UpgradeCode>ABCD</UpgradeCode>\n"},
      {"comment first wins", "<!-- <DisplayVersion> -->\n<DisplayVersion>2.1.0</DisplayVersion>\n",
       Version, "<!-- <DisplayVersion> -->\n"},
      {"case and attributes do not match",
       "<displayversion>1</displayversion>\n<DisplayVersion id=\"a\">2</DisplayVersion>\n", Version,
       ""},
      {"text in front of the tag", "v: <DisplayVersion>3</DisplayVersion>\n", Version,
       "v: <DisplayVersion>3</DisplayVersion>\n"},
      {"last line without line feed", "<A/>\n<DisplayVersion>2</DisplayVersion>", Version,
       "<DisplayVersion>2</DisplayVersion>"},
      {"no tag, no final line feed", "<A/>\n<B>2</B>", Version, ""},
      {"empty file", "", Upgrade, ""},
      {"Ctrl-Z ends the text", "<UpgradeCode>A</UpgradeCode>\n\x1A<DisplayVersion>2</DisplayVersion>\n",
       Version, ""},
      {"text before Ctrl-Z is read", "<UpgradeCode>A</UpgradeCode>\x1A</UpgradeCode>\n", Upgrade,
       "<UpgradeCode>A</UpgradeCode>"},
      {"lone CR is no line end", "<A>1</A>\r<DisplayVersion>2</DisplayVersion>\r", Version,
       "<A>1</A>\r<DisplayVersion>2</DisplayVersion>\r"},
      {"tag split across two pieces", pad250 + "<DisplayVersion>2.1.0</DisplayVersion>\n", Version, ""},
      {"tag in the second piece", pad255 + "<DisplayVersion>2.1.0</DisplayVersion>\n", Version,
       "<DisplayVersion>2.1.0</DisplayVersion>\n"},
      {"closing tag beyond the piece", pad230 + "<DisplayVersion>2.1.0.00000000000</DisplayVersion>\n",
       Version, pad230 + "<DisplayVersion>2.1.0.000"},
      {"zero byte ends the line's text",
       std::string("<DisplayVersion>1\0</DisplayVersion>\n", 36), Version, "<DisplayVersion>1"},
  };
  for (const Case& c : cases) {
    WriteFile("Quillmore.xml", c.file);
    EXPECT_EQ(ReadTaggedLine(L"Quillmore.xml", c.tag), c.line) << c.name;
  }
}

TEST_F(DescriptionFileTest, ValuesOfWholeFiles) {
  struct Case {
    const char* name;
    std::string file;
    std::string upgradeCode, version;
  };
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("<UpgradeCode>A</UpgradeCode>\r\n<DisplayVersion>2</DisplayVersion>\r\n"))
    utf16 += std::string{c, '\0'};
  const Case cases[] = {
      {"worked example",
       "<?xml version=\"1.0\"?>\n<Product>\n  <UpgradeCode>ABCD</UpgradeCode>\n"
       "  <DisplayVersion>2.1.0</DisplayVersion>\n</Product>\n",
       "ABCD", "2.1.0"},
      {"UTF-16", utf16, "", ""},
      {"long line in front", std::string(600, 'y') + "\n<UpgradeCode>C</UpgradeCode>\n", "C", ""},
      {"element of 255 bytes before its line feed",
       "<DisplayVersion>" + std::string(222, '9') + "</DisplayVersion>\n", "", std::string(222, '9')},
  };
  for (const Case& c : cases) {
    WriteFile("Quillmore.xml", c.file);
    EXPECT_EQ(ExtractTagValue(ReadTaggedLine(L"Quillmore.xml", Upgrade)), c.upgradeCode) << c.name;
    EXPECT_EQ(ExtractTagValue(ReadTaggedLine(L"Quillmore.xml", Version)), c.version) << c.name;
  }
}

TEST_F(DescriptionFileTest, FileThatCannotBeOpenedEndsWithExitCodeOne) {
  EXPECT_EXIT(ReadTaggedLine(L"missing.xml", Upgrade), ::testing::ExitedWithCode(1), "");
  ASSERT_TRUE(std::filesystem::create_directory("folder.xml"));
  EXPECT_EXIT(ReadTaggedLine(L"folder.xml", Upgrade), ::testing::ExitedWithCode(1), "");
}

TEST_F(DescriptionFileTest, PathInAnyLanguageIsReadAndClosedOnEveryWayOut) {
  const std::string name = "Пакет 表 \U0001F4E6.xml";
  WriteFile(name, "<UpgradeCode>ABCD</UpgradeCode>\n<DisplayVersion>1</DisplayVersion>\n");
  const int before = testing_support::OpenDescriptorCount();
  EXPECT_EQ(ReadTaggedLine(testing_support::Wide(name), Upgrade), "<UpgradeCode>ABCD</UpgradeCode>\n");
  EXPECT_EQ(ReadTaggedLine(testing_support::Wide(name), "<Absent>"), "");
  EXPECT_EQ(testing_support::OpenDescriptorCount(), before) << "the description file stayed open";
}

}  // namespace
