// The text the tool shows: UTF-16 as the console shows it, the ANSI code page redirected.
#include <gtest/gtest.h>

#include <string>

#include "../support/test_support.h"
#include "log/ansi_text.h"
#include "platform/standin/control.h"
#include "tool/check_report.h"
#include "tool/shown_text.h"

namespace {

using testing_support::Utf8;
using testing_support::Wide;

class ShownTextTest : public testing_support::WorkDirectoryTest {};

TEST_F(ShownTextTest, AnsiTextShownAsItsCharactersAndRedirectedAsItsBytes) {
  // In UTF-8 the bytes C4 80 would be one character; here each is a character of its own, Ä and €.
  EXPECT_EQ(ShownAnsiText("2.1 \xC4\x80"), Wide("2.1 Ä€"));
  std::string everyByte;
  // Byte 0 is left out; the other 255 must survive the way to UTF-16 and back.
  for (int byte = 1; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  EXPECT_EQ(AnsiTextOf(ShownAnsiText(everyByte)), everyByte);

  standin::SetAnsiCodePage(932);
  // In code page 932 the bytes 83 5C are the one character ソ, although 5C alone is a backslash, as
  // in the byte that follows. Reading byte by byte would break the pair.
  EXPECT_EQ(ShownAnsiText("\x83\x5C\\\xB1"), Wide("ソ\\ｱ"));
  EXPECT_EQ(AnsiTextOf(ShownAnsiText("\x83\x5C\\\xB1")), "\x83\x5C\\\xB1");
}

TEST_F(ShownTextTest, WidthCountsCharactersNotUnits) {
  EXPECT_EQ(ShownWidth(L""), 0u);
  EXPECT_EQ(ShownWidth(Wide("Größe-日本")), 8u);
  // U+1F4E6 takes two UTF-16 units, a surrogate pair, yet counts once.
  EXPECT_EQ(ShownWidth(Wide("a\U0001F4E6b")), 3u);
  // An unpaired surrogate, as a file name may hold one, is a character of its own.
  EXPECT_EQ(ShownWidth(std::wstring{L'a', static_cast<wchar_t>(0xDC00)}), 2u);
}

TEST_F(ShownTextTest, CheckReportShowsPathsAndRegistryTextsAsCharactersInColumns) {
  // The literal is split after \xF6 because the d of "dukt" would otherwise be read as another
  // hexadecimal digit.
  testing_support::AddInstalledProduct("A2C3E1B67D4950F4A812C3D5E7F9B041", "Pr\xF6" "dukt", "2.1.\xE9");
  const std::wstring path = Wide("C:\\Пакет \U0001F4E6\\Quillmore.xml");
  const std::wstring report = CheckReportText(FindInstalledProducts(
      path, "A2C3E1B67D4950F4A812C3D5E7F9B041", "2.1.0", DescriptionVerdict{}));
  EXPECT_NE(report.find(L"Description file:  " + path + L"\r\n"), std::wstring::npos);
  EXPECT_NE(Utf8(report).find("  Product code  Version  Against 2.1.0\r\n"
                              "  Prödukt       2.1.é    the same, not numbers: read as 2.1.0\r\n"),
            std::string::npos)
      << Utf8(report);
}

}  // namespace
