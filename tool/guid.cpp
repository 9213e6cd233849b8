/*
 * Checks the text form of GUIDs and packed codes and words the first problem found; an empty
 * result means none. PackedCodeProblem uses GuidProblem to recognise a GUID given in the wrong
 * place.
 */
#include "guid.h"

#include "../text/decimal.h"

namespace {

constexpr size_t DigitCount = 32;
constexpr size_t GuidLength = 36;  // digits and four dashes
constexpr size_t DashPositions[] = {8, 13, 18, 23};
constexpr char Example[] = "{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B}";

bool AllHexDigits(const std::string& text) {
  for (char c : text)
    if (!IsHexDigit(c)) return false;
  return true;
}

bool IsDashPosition(size_t at) {
  for (size_t dash : DashPositions)
    if (at == dash) return true;
  return false;
}

}  // namespace

std::string Shown(char c) {
  // Unsigned, because a negative char would give a wrong index into digits; the byte 0xE9 is shown
  // as 0xE9.
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7F) return std::string("'") + c + "'";
  const char digits[] = "0123456789ABCDEF";
  return std::string("0x") + digits[byte >> 4] + digits[byte & 0xF];
}

std::string GuidProblem(const std::string& text) {
  if (text.empty()) return "it is empty";
  const bool opening = text.front() == '{';
  const bool closing = text.back() == '}';
  // A lone "{" or "}" ends here too, so text with both braces has at least two characters and the
  // subtraction below cannot wrap.
  if (opening != closing) return "it has a brace at one end only";
  const size_t offset = opening ? 1 : 0;
  const std::string inner = text.substr(offset, text.size() - 2 * offset);
  // Tested before the length, so that a packed code gets this hint and not a mere character count.
  if (inner.size() == DigitCount && AllHexDigits(inner))
    return "it has no dashes (if it is a packed code, unpack it); a GUID is written like " +
           std::string(Example);
  if (inner.size() != GuidLength)
    return "it has " + DecimalText(inner.size()) + " characters" +
           (opening ? " between the braces" : "") + " where a GUID has 36, like " + Example;
  for (size_t at = 0; at < inner.size(); ++at) {
    // The offset counts the opening brace: the first digit in "{C3A5..." is character 2.
    const std::string where = " at character " + DecimalText(at + offset + 1);
    if (IsDashPosition(at)) {
      if (inner[at] != '-') return "it has " + Shown(inner[at]) + where + " where a dash belongs";
    } else if (!IsHexDigit(inner[at])) {
      return "it has " + Shown(inner[at]) + where + ", which is no hexadecimal digit";
    }
  }
  return "";
}

std::string PackedCodeProblem(const std::string& text) {
  if (text.empty()) return "it is empty";
  // Comes before the digit loop, which would otherwise only complain about the GUID's first brace
  // or dash.
  if (GuidProblem(text).empty())
    return "it is a GUID, not a packed code (its packed form is " + PackGuid(text) + ")";
  for (size_t at = 0; at < text.size(); ++at)
    if (!IsHexDigit(text[at]))
      return "it has " + Shown(text[at]) + " at character " + DecimalText(at + 1) +
             ", which is no hexadecimal digit";
  if (text.size() != DigitCount)
    return "it has " + DecimalText(text.size()) + " hexadecimal digits where a packed code has 32";
  return "";
}
