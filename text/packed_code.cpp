/*
 * Recognizes GUIDs and packed codes and converts between them. Both directions run through the
 * same reordering of 32 digits, and the conversions check nothing themselves: callers test with
 * IsGuid or IsPackedCode first.
 */
#include "packed_code.h"

namespace {

constexpr size_t DigitCount = 32;
constexpr size_t GuidLength = 36;  // digits and four dashes

char Upper(char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c; }

// The packed form reorders the 32 digits; the same reordering undoes it.
std::string Reordered(const std::string& digits) {
  std::string result;
  result.reserve(DigitCount);
  // Start and length of the three groups that are reversed whole; C3A5F8D1 becomes 1D8F5A3C.
  const size_t groups[][2] = {{0, 8}, {8, 4}, {12, 4}};
  for (const auto& group : groups)
    for (size_t i = group[1]; i-- > 0;) result += Upper(digits[group[0] + i]);
  // The last 16 digits go in pairs: 8A6B becomes A8B6.
  for (size_t at = 16; at < DigitCount; at += 2) {
    result += Upper(digits[at + 1]);
    result += Upper(digits[at]);
  }
  return result;
}

}  // namespace

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool IsPackedCode(const std::string& text) {
  if (text.size() != DigitCount) return false;
  for (char c : text)
    if (!IsHexDigit(c)) return false;
  return true;
}

bool IsGuid(const std::string& text) {
  const bool braced = !text.empty() && text.front() == '{';
  // Only an opening brace raises the expected length to 38, so a closing brace alone makes 37
  // characters and is refused here.
  if (text.size() != GuidLength + (braced ? 2 : 0) || (braced && text.back() != '}'))
    return false;
  for (size_t at = 0; at < GuidLength; ++at) {
    const char c = text[at + (braced ? 1 : 0)];
    const bool dash = at == 8 || at == 13 || at == 18 || at == 23;
    if (dash ? c != '-' : !IsHexDigit(c)) return false;
  }
  return true;
}

std::string PackGuid(const std::string& guid) {
  std::string digits;
  // Drops braces and dashes, leaving the 32 digits that Reordered indexes without a bounds check.
  for (char c : guid)
    if (IsHexDigit(c)) digits += c;
  return Reordered(digits);
}

std::string UnpackCode(const std::string& packed) {
  const std::string digits = Reordered(packed);
  return "{" + digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" +
         digits.substr(16, 4) + "-" + digits.substr(20) + "}";
}
