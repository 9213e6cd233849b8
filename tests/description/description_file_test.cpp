#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../support/test_support.h"
#include "description/description_file.h"
#include "log/ansi_text.h"
#include "platform/clock.h"
#include "platform/standin/control.h"

namespace {

using testing_support::WriteFile;

// Both tags are searched with their brackets, which is why an element with attributes, or one in
// lower case, is not found.
constexpr char Upgrade[] = "<UpgradeCode>";
constexpr char Version[] = "<DisplayVersion>";

class DescriptionFileTest : public testing_support::WorkDirectoryTest {
 protected:
  // The pieces of Quillmore.xml that hold the tag, as "line: value" each.
  static std::vector<std::string> Tagged(const std::string& tag,
                                         const std::wstring& path = L"Quillmore.xml") {
    const DescriptionContent content = ReadDescriptionFile(path);
    // Any tag other than Upgrade selects the display versions. A tag without a value still adds an
    // entry, such as "1: ", so a test can tell it from an empty list, which means that no piece
    // held the tag.
    std::vector<std::string> shown;
    for (const TaggedLine& tagged :
         tag == Upgrade ? content.upgradeCodes : content.displayVersions)
      shown.push_back(std::to_string(tagged.line) + ": " + tagged.value);
    return shown;
  }
};

using Shown = std::vector<std::string>;

// The value lies between the first '>' and the last '<' of the whole line, not between matching
// tags. With a comment behind the element the last '<' is the one of "<!--", so the closing tag
// becomes part of the value. Where the last '<' stands before the first '>', as in a line without
// a closing tag, the value is empty.
TEST(TagValue, BetweenFirstClosingAndLastOpeningBracket) {
  struct Case {
    std::string line;
    std::string value;
  };
  // The literals with \xA0 are split in two because a hex escape takes every hex digit after it:
  // \xA02 would be one escape. The byte 0xA0 stays in the value, since only ASCII white space is
  // trimmed.
  const Case cases[] = {
      {"<DisplayVersion>2.1.0</DisplayVersion>", "2.1.0"},
      {"  <UpgradeCode>ABCD</UpgradeCode>\n", "ABCD"},
      // ASCII white space around the value is not part of it, inside it is.
      {"<DisplayVersion> 2.1.0 </DisplayVersion>", "2.1.0"},
      {"<UpgradeCode>\t\v\fAB CD\r\n</UpgradeCode>", "AB CD"},
      {"<DisplayVersion> \t </DisplayVersion>", ""},
      {"<DisplayVersion>\xA0" "2.1\xA0</DisplayVersion>", "\xA0" "2.1\xA0"},
      {"<DisplayVersion></DisplayVersion>", ""},
      {"<DisplayVersion>2.1.0\n", ""},
      {"<DisplayVersion>2.1.0</DisplayVersion> <!-- note -->", "2.1.0</DisplayVersion>"},
      {"<Name>X</Name><DisplayVersion>2.1.0</DisplayVersion>", "X</Name><DisplayVersion>2.1.0"},
      {"<!-- <DisplayVersion> -->", ""},
      {"no brackets", ""},
      {"only > here", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtractTagValue(c.line), c.value) << c.line;
}

TEST_F(DescriptionFileTest, BracketAsSecondByteOfDoubleByteCharacterIsNoBracket) {
  // Under this code page '<' (0x3C) and '>' (0x3E) can be second bytes, so the search has to go by
  // characters. In the first line the only real '<' opens the tag, which leaves no value.
  standin::SetAnsiCodePage(932);
  // 0x81 is a lead byte in code page 932: the byte after it belongs to the same character.
  EXPECT_EQ(ExtractTagValue("<DisplayVersion>1.0\x81<\n"), "");
  // Taken byte by byte, the first '>' would be the second byte here and the value "<T>v". Read as
  // characters, the first bracket is the one that closes <T>.
  EXPECT_EQ(ExtractTagValue("\x81><T>v</T>"), "v");
  EXPECT_EQ(ExtractTagValue("<T>\x95\x5C\x81<</T>"), "\x95\x5C\x81<");
}

// The text's UTF-16 units behind the byte order mark, in either byte order.
std::string Utf16File(const std::wstring& text, bool bigEndian) {
  std::string file = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  // Writes the low 16 bits of each unit: U+20AC becomes AC 20 in little-endian order and 20 AC in
  // big-endian order. The braces build a string of exactly two bytes, so the zero high byte of an
  // ASCII character is kept and not taken for the end of a string.
  for (wchar_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>((unit >> 8) & 0xFF);
    file += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return file;
}

TEST_F(DescriptionFileTest, FindsEveryPieceHoldingTheTag) {
  struct Case {
    const char* name;
    std::string file;
    const char* tag;
    Shown tagged;
  };
  const std::string pad250(250, 'x');
  const std::string pad255(255, 'x');
  const std::string pad230(230, 'x');
  const Case cases[] = {
      {"typical file", "<?xml version=\"1.0\"?>\n<Product>\n  <UpgradeCode>ABCD</UpgradeCode>\n"
       "  <DisplayVersion>2.1.0</DisplayVersion>\n</Product>\n",
       Version, {"4: 2.1.0"}},
      {"CR LF read as LF", "<Product>\r\n  <UpgradeCode>ABCD</UpgradeCode>\r\n</Product>\r\n", Upgrade,
       {"2: ABCD"}},
      {"comment first, then the element",
       "<!-- <DisplayVersion> -->\n<DisplayVersion>2.1.0</DisplayVersion>\n", Version,
       {"1: ", "2: 2.1.0"}},
      {"lines counted by their line feeds, blank ones too",
       "<DisplayVersion>1</DisplayVersion>\n\r\n<X/>\r\n <DisplayVersion> 1 </DisplayVersion>",
       Version, {"1: 1", "4: 1"}},
      {"case and attributes do not match",
       "<displayversion>1</displayversion>\n<DisplayVersion id=\"a\">2</DisplayVersion>\n", Version,
       {}},
      {"text in front of the tag", "v: <DisplayVersion>3</DisplayVersion>\n", Version, {"1: 3"}},
      {"last line without line feed", "<A/>\n<DisplayVersion>2</DisplayVersion>", Version,
       {"2: 2"}},
      {"no tag, no final line feed", "<A/>\n<B>2</B>", Version, {}},
      {"empty file", "", Upgrade, {}},
      {"Ctrl-Z ends the text", "<UpgradeCode>A</UpgradeCode>\n\x1A<DisplayVersion>2</DisplayVersion>\n",
       Version, {}},
      {"text before Ctrl-Z is read", "<UpgradeCode>A</UpgradeCode>\x1A</UpgradeCode>\n", Upgrade,
       {"1: A"}},
      {"lone CR is no line end", "<A>1</A>\r<DisplayVersion>2</DisplayVersion>\r", Version,
       {"1: 1</A>\r<DisplayVersion>2"}},
      {"tag split across two pieces", pad250 + "<DisplayVersion>2.1.0</DisplayVersion>\n", Version, {}},
      {"tag in the second piece", pad255 + "<DisplayVersion>2.1.0</DisplayVersion>\n", Version,
       {"1: 2.1.0"}},
      {"closing tag beyond the piece", pad230 + "<DisplayVersion>2.1.0.00000000000</DisplayVersion>\n",
       Version, {"1: "}},
      {"zero byte ends the piece's text",
       std::string("<DisplayVersion>1\0</DisplayVersion>\n", 36), Version, {"1: "}},
  };
  for (const Case& c : cases) {
    // The cases share one file name, so each write has to replace all of the previous case's
    // bytes; a longer file's tail would add lines to a shorter one.
    WriteFile("Quillmore.xml", c.file);
    EXPECT_EQ(Tagged(c.tag), c.tagged) << c.name;
  }
}

TEST_F(DescriptionFileTest, ZeroBytesOfAFileWithoutByteOrderMark) {
  struct Case {
    const char* name;
    std::string file;
    bool zeroBytes;
  };
  // All characters are ASCII, so each second byte is zero. Cutting off the two bytes of the mark
  // leaves the same units, now read as ANSI text in which those zeros count. A zero byte behind
  // Ctrl-Z counts as well, although the text has ended there.
  const std::string utf16 = Utf16File(L"<UpgradeCode>A</UpgradeCode>", false);
  const Case cases[] = {
      {"UTF-16 without its byte order mark", utf16.substr(2), true},
      {"UTF-16 with it", utf16, false},
      {"after Ctrl-Z", std::string("<A/>\x1A\0", 6), true},
      {"ANSI text", "<UpgradeCode>A</UpgradeCode>\n", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    WriteFile("Quillmore.xml", c.file);
    EXPECT_EQ(ReadDescriptionFile(L"Quillmore.xml").holdsZeroByte, c.zeroBytes) << c.name;
  }
}

TEST_F(DescriptionFileTest, ValuesOfWholeFiles) {
  struct Case {
    const char* name;
    std::string file;
    std::string upgradeCode, version;
  };
  // The last case fills a piece exactly: 16 bytes of opening tag, 222 digits and 17 bytes of
  // closing tag make 255, and the line feed comes after them. The 600 bytes in front of the second
  // case span several pieces but one line. A tag that is not in the file gives an empty first
  // value.
  const Case cases[] = {
      {"worked example",
       "<?xml version=\"1.0\"?>\n<Product>\n  <UpgradeCode>ABCD</UpgradeCode>\n"
       "  <DisplayVersion>2.1.0</DisplayVersion>\n</Product>\n",
       "ABCD", "2.1.0"},
      {"long line in front", std::string(600, 'y') + "\n<UpgradeCode>C</UpgradeCode>\n", "C", ""},
      {"element of 255 bytes before its line feed",
       "<DisplayVersion>" + std::string(222, '9') + "</DisplayVersion>\n", "", std::string(222, '9')},
  };
  for (const Case& c : cases) {
    WriteFile("Quillmore.xml", c.file);
    const DescriptionContent content = ReadDescriptionFile(L"Quillmore.xml");
    EXPECT_EQ(FirstValue(content.upgradeCodes), c.upgradeCode) << c.name;
    EXPECT_EQ(FirstValue(content.displayVersions), c.version) << c.name;
  }
}

TEST_F(DescriptionFileTest, Utf16FilesReadAsTheSameFileInTheAnsiCodePage) {
  struct Case {
    const char* name;
    std::string text;  // UTF-8 here, saved as UTF-16 and as ANSI
  };
  const Case cases[] = {
      {"CR LF and a character outside ASCII on another line",
       "<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n<Package name=\"Büro €\">\r\n"
       "  <UpgradeCode>1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0</UpgradeCode>\r\n"
       "  <DisplayVersion>2.1.0</DisplayVersion>\r\n</Package>\r\n"},
      {"values outside ASCII", "<UpgradeCode>Ä</UpgradeCode>\n<DisplayVersion>2.1 ü</DisplayVersion>"},
      {"Ctrl-Z ends the text", "<UpgradeCode>A</UpgradeCode>\x1A\n<DisplayVersion>2</DisplayVersion>\n"},
      {"lone CR", "<UpgradeCode>A</UpgradeCode>\r<DisplayVersion>2</DisplayVersion>\r\r\n"},
      {"pieces of 255 bytes", std::string(300, 'y') + "<UpgradeCode>C</UpgradeCode>\n" +
                                  std::string(250, 'z') + "<DisplayVersion>2</DisplayVersion>\n"},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    const std::wstring text = testing_support::Wide(c.text);
    for (const char* tag : {Upgrade, Version}) {
      // The ANSI file has to be written again for each tag, because the inner loop leaves the
      // big-endian file in its place. What the reader makes of it is the expected result, so this
      // loop proves that the forms agree, not that the values are right.
      WriteFile("Quillmore.xml", AnsiTextOf(text));
      const Shown expected = Tagged(tag);
      for (bool bigEndian : {false, true}) {
        WriteFile("Quillmore.xml", Utf16File(text, bigEndian));
        EXPECT_EQ(Tagged(tag), expected)
            << c.name << (bigEndian ? ", big-endian " : ", little-endian ") << tag;
      }
    }
  }
  // The values as the ANSI code page has them.
  WriteFile("Quillmore.xml", Utf16File(testing_support::Wide(cases[1].text), true));
  // Fixed bytes, to back up the comparison above, which would also hold if both forms were read
  // wrongly in the same way. As UTF-8, the first value would be the two bytes C3 84 instead of the
  // single byte C4.
  EXPECT_EQ(Tagged(Upgrade), Shown{"1: \xC4"});
  EXPECT_EQ(Tagged(Version), Shown{"2: 2.1 \xFC"});
}

TEST_F(DescriptionFileTest, Utf16FileEdges) {
  struct Case {
    const char* name;
    std::string file;
    Shown tagged;
  };
  const Case cases[] = {
      {"character outside the code page",
       Utf16File(L"<DisplayVersion>\x0416</DisplayVersion>", false), {"1: ?"}},
      {"odd last byte left out", Utf16File(L"<DisplayVersion>2</DisplayVersion>", false) + "<",
       {"1: 2"}},
      {"lone surrogate before the line feed",
       Utf16File(L"<DisplayVersion>2\xD800</DisplayVersion>\xD800\n<DisplayVersion>3</DisplayVersion>",
                 false),
       {"1: 2?", "2: 3"}},
      {"byte order mark alone", "\xFF\xFE", {}},
      // Without the mark, the same bytes are ANSI text with zero bytes that end each piece.
      {"no byte order mark", Utf16File(L"<DisplayVersion>2</DisplayVersion>", false).substr(2), {}},
      {"the mark of UTF-8 is ANSI text", "\xEF\xBB\xBF<DisplayVersion>2</DisplayVersion>",
       {"1: 2"}},
  };
  for (const Case& c : cases) {
    WriteFile("Quillmore.xml", c.file);
    EXPECT_EQ(Tagged(Version), c.tagged) << c.name;
  }
}

TEST_F(DescriptionFileTest, FileThatCannotBeOpenedTellsTheSystemsError) {
  ASSERT_TRUE(std::filesystem::create_directory("folder.xml"));
  WriteFile("held.xml", "<UpgradeCode>ABCD</UpgradeCode>\n");
  // The failure starts at the third open, which is the first one for held.xml as long as
  // missing.xml and folder.xml are opened once each. The order of the list below therefore
  // matters, and a retry for either of the first two would shift the error onto the wrong file.
  standin::FailCalls(standin::Call::OpenDescriptionFile, 3, standin::Forever, 32);
  // std::pair deduces pointers from the literals. Were they kept as arrays, their different
  // lengths would give the pairs different types and the list would not compile.
  for (const auto& [path, error] : {std::pair{L"missing.xml", 2u}, std::pair{L"folder.xml", 5u},
                                    std::pair{L"held.xml", 32u}}) {
    const DescriptionContent content = ReadDescriptionFile(path);
    EXPECT_TRUE(content.unreadable);
    EXPECT_EQ(content.openError, error);
    EXPECT_TRUE(content.upgradeCodes.empty());
  }
}

// A file held by another process is tried again for 10 seconds, pausing 100 ms at most; any
// other failure ends the reading at once.
TEST_F(DescriptionFileTest, FileHeldForAMomentIsWaitedForAndOtherFailuresAreNot) {
  struct Case {
    const char* name;
    unsigned error;     // of the failing opens
    int failingOpens;   // standin::Forever: every one
    bool turnsFolder;   // a folder takes the file's place at the third open
    // 0: the number is left open, and the time waited is checked instead.
    int opens;
    unsigned openError;  // 0: read
  };
  const Case cases[] = {
      {"held for about two seconds", 32, 25, false, 26, 0},
      {"locked for a moment", 33, 1, false, 2, 0},
      {"held throughout", 32, standin::Forever, false, 0, 32},
      {"locked throughout", 33, standin::Forever, false, 0, 33},
      {"held, then a folder", 32, standin::Forever, true, 3, 5},
      {"no right to read it", 5, standin::Forever, false, 1, 5},
      {"removed meanwhile", 2, standin::Forever, false, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The numbers of opens and pauses below are those of one case, so the 26 opens of the first
    // must not carry over into the second.
    testing_support::ResetPlatform();
    // The case with turnsFolder leaves a folder under this name, where no file could be written.
    // remove_all also accepts that nothing is there, as in the first round.
    std::filesystem::remove_all("Quillmore.xml");
    WriteFile("Quillmore.xml", "<UpgradeCode>ABCD</UpgradeCode>\n");
    standin::FailCalls(standin::Call::OpenDescriptionFile, 1, c.failingOpens, c.error);
    if (c.turnsFolder) {
      standin::BeforeCall(standin::Call::OpenDescriptionFile, 3, [] {
        std::filesystem::remove("Quillmore.xml");
        std::filesystem::create_directory("Quillmore.xml");
        // A count of 0 failing calls lifts the error set above, so the third open reaches the
        // folder itself and fails with error 5 instead of 32.
        standin::FailCalls(standin::Call::OpenDescriptionFile, 1, 0, 0);
      });
    }
    const ULONGLONG since = GetTickCount64();
    const DescriptionContent content = ReadDescriptionFile(L"Quillmore.xml");
    const ULONGLONG waited = GetTickCount64() - since;
    const int opens = standin::CallCount(standin::Call::OpenDescriptionFile);
    EXPECT_EQ(content.unreadable, c.openError != 0);
    EXPECT_EQ(content.openError, c.openError);
    EXPECT_EQ(FirstValue(content.upgradeCodes), c.openError == 0 ? "ABCD" : "");
    // One pause lies between two opens and none follows the last, whether it succeeded or not; a
    // single open means no pause.
    EXPECT_EQ(standin::SleepCount(), opens - 1);
    if (c.opens != 0) {
      EXPECT_EQ(opens, c.opens);
    } else {
      // Given up once 10 seconds have passed, never a pause of more than 100 ms later.
      EXPECT_GE(waited, 10000u);
      EXPECT_LT(waited, 10100u);
      // Pauses of 100 ms at most need at least 100 of them to fill 10 seconds.
      EXPECT_GE(opens, 100);
    }
    // Only the first case gets here. Its 25 pauses would take 2500 ms at 100 ms each, so the upper
    // bound demands that some are shorter.
    if (c.error == 32 && c.failingOpens != standin::Forever) {
      EXPECT_GT(waited, 2000u);
      EXPECT_LT(waited, 2500u);
    }
  }
}

TEST_F(DescriptionFileTest, PathInAnyLanguageIsReadAndClosedOnEveryWayOut) {
  // The last character needs two UTF-16 units, and the second byte of 表 in code page 932 is 0x5C,
  // the backslash. A name passed on in the ANSI code page could be changed or cut at the wrong
  // place.
  const std::string name = "Пакет 表 \U0001F4E6.xml";
  WriteFile(name, "<UpgradeCode>ABCD</UpgradeCode>\n<DisplayVersion>1</DisplayVersion>\n");
  // Counted after the file is written, so that only the two reads below can change the number.
  const int before = testing_support::OpenDescriptorCount();
  EXPECT_EQ(Tagged(Upgrade, testing_support::Wide(name)), Shown{"1: ABCD"});
  EXPECT_EQ(Tagged(Version, testing_support::Wide(name)), Shown{"2: 1"});
  EXPECT_EQ(testing_support::OpenDescriptorCount(), before) << "the description file stayed open";
}

}  // namespace
