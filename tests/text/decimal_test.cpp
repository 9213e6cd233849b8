/*
 * Pins down how CountDecimalDigits and FormatDecimal work together up to the largest 32-bit value,
 * and where DecimalText differs: zero counts as no digits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "text/decimal.h"

namespace {

TEST(Decimal, DigitCountAndTextOfUnsignedValues) {
  struct Case {
    std::uint32_t value;
    int digits;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, ""},          {9, 1, "9"},
      {10, 2, "10"},       {1602, 4, "1602"},
      {2147483647u, 10, "2147483647"}, {2147483648u, 10, "2147483648"},
      {3221225477u, 10, "3221225477"}, {4294967295u, 10, "4294967295"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountDecimalDigits(c.value), c.digits) << c.value;
    EXPECT_EQ(FormatDecimal(c.value, CountDecimalDigits(c.value)), c.text) << c.value;
  }
}

TEST(Decimal, FixedDigitCountPadsOrCuts) {
  // The digit count decides the length: missing digits become leading zeros, and surplus ones are
  // cut from the left, so 345 in two digits is 45.
  EXPECT_EQ(FormatDecimal(7, 3), "007");
  EXPECT_EQ(FormatDecimal(345, 2), "45");
  EXPECT_EQ(FormatDecimal(1602, 0), "");
  EXPECT_EQ(FormatDecimal(4294967295u, 12), "004294967295");
  EXPECT_EQ(DecimalText(0), "0");
  EXPECT_EQ(DecimalText(868), "868");
}

}  // namespace
