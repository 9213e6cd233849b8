// The text the tool shows: UTF-8 inside, UTF-16 for a console, the ANSI code page redirected.
#include <gtest/gtest.h>

#include <string>

#include "../support/test_support.h"
#include "log/ansi_text.h"
#include "platform/standin/control.h"
#include "tool/check_report.h"
#include "tool/shown_text.h"

namespace {

using testing_support::Wide;

class ShownTextTest : public testing_support::WorkDirectoryTest {};

TEST_F(ShownTextTest, WideTextKeptWhole) {
  const std::wstring texts[] = {
      L"", L"C:\\pkg\\Quillmore.xml", Wide("D:\\Пакеты\\Größe-日本\\\U0001F4E6.msi"),
      // Unpaired surrogates, as a file name may hold them.
      std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b', static_cast<wchar_t>(0xDC00)},
  };
  for (const std::wstring& text : texts) EXPECT_EQ(WideOfShownText(ShownText(text)), text);
  EXPECT_EQ(ShownText(Wide("Ж\U0001F4E6")), "Ж\U0001F4E6");
}

TEST_F(ShownTextTest, AnsiTextShownAsItsCharactersAndRedirectedAsItsBytes) {
  EXPECT_EQ(ShownAnsiText("2.1 \xC4\x80"), "2.1 Ä€");
  std::string everyByte;
  for (int byte = 1; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  EXPECT_EQ(AnsiTextOf(WideOfShownText(ShownAnsiText(everyByte))), everyByte);

  standin::SetAnsiCodePage(932);
  EXPECT_EQ(ShownAnsiText("\x83\x5C\\\xB1"), "ソ\\ｱ");
  EXPECT_EQ(AnsiTextOf(WideOfShownText(ShownAnsiText("\x83\x5C\\\xB1"))), "\x83\x5C\\\xB1");
}

TEST_F(ShownTextTest, CheckReportShowsRegistryTextsAsCharactersInColumns) {
  testing_support::AddInstalledProduct("A2C3E1B67D4950F4A812C3D5E7F9B041", "Pr\xF6" "dukt", "2.1.\xE9");
  const std::string report = CheckReportText(
      FindInstalledProducts("C:\\Пакет\\Quillmore.xml", "A2C3E1B67D4950F4A812C3D5E7F9B041", "2.1.0",
                            {DescriptionUsable, {}, ""}));
  EXPECT_NE(report.find("Description file:  C:\\Пакет\\Quillmore.xml\r\n"), std::string::npos);
  EXPECT_NE(report.find("  Product code  Version  Against 2.1.0\r\n"
                        "  Prödukt       2.1.é    the same\r\n"),
            std::string::npos)
      << report;
}

}  // namespace
