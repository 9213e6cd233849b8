/*
 * Turns unsigned 32-bit numbers into decimal text, filling in the digits from the right.
 */
#include "decimal.h"

int CountDecimalDigits(std::uint32_t value) {
  // Zero gives a count of 0, which is why DecimalText treats it separately.
  int count = 0;
  for (; value != 0; value /= 10) ++count;
  return count;
}

std::string FormatDecimal(std::uint32_t value, int digitCount) {
  std::string text(digitCount > 0 ? static_cast<size_t>(digitCount) : 0, '0');
  for (size_t position = text.size(); position-- > 0; value /= 10)
    text[position] = static_cast<char>('0' + value % 10);
  return text;
}

std::string DecimalText(std::uint32_t value) {
  return value == 0 ? "0" : FormatDecimal(value, CountDecimalDigits(value));
}
