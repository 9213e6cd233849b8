// Input: one text, taken as a packed code and as a GUID.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "tool/guid.h"

namespace {

bool HexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Spells the rule out without calling tool/guid.h, so that agreement with PackedCodeProblem and
// IsPackedCode means something. Digits of either case pass.
bool PackedCodeByHand(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!HexDigit(c)) return false;
  return true;
}

// 8-4-4-4-12 hexadecimal digits with dashes, in braces or without.
bool GuidByHand(const std::string& text) {
  std::string inner = text;
  // Braces come off only as a pair. With one brace alone, 36 valid characters stay 37 long and
  // fail the length check below.
  if (!inner.empty() && inner.front() == '{' && inner.back() == '}' && inner.size() >= 2)
    inner = inner.substr(1, inner.size() - 2);
  if (inner.size() != 36) return false;
  for (size_t at = 0; at < inner.size(); ++at) {
    // The dashes follow from the group lengths: 8, then 8+1+4 = 13, 18 and 23. With 32 digits that
    // makes 36 characters.
    const bool dash = at == 8 || at == 13 || at == 18 || at == 23;
    if (dash ? inner[at] != '-' : !HexDigit(inner[at])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const std::string packedProblem = PackedCodeProblem(text);
  FUZZ_REQUIRE(packedProblem.empty() == PackedCodeByHand(text));
  FUZZ_REQUIRE(IsPackedCode(text) == PackedCodeByHand(text));
  // Unpacking gives 38 characters, 36 and two braces, in upper case. Packing them again therefore
  // returns the input's upper-case form, not its own spelling.
  if (packedProblem.empty()) {
    const std::string guid = UnpackCode(text);
    FUZZ_REQUIRE(guid.size() == 38 && guid.front() == '{' && guid == Upper(guid));
    FUZZ_REQUIRE(GuidProblem(guid).empty());
    FUZZ_REQUIRE(PackGuid(guid) == Upper(text));
    if (text == Upper(text)) FUZZ_REQUIRE(PackGuid(UnpackCode(text)) == text);
  }

  const std::string guidProblem = GuidProblem(text);
  FUZZ_REQUIRE(guidProblem.empty() == GuidByHand(text));
  FUZZ_REQUIRE(IsGuid(text) == GuidByHand(text));
  if (guidProblem.empty()) {
    const std::string packed = PackGuid(text);
    FUZZ_REQUIRE(PackedCodeProblem(packed).empty());
    // An accepted text has 36 or 38 characters, so front() has one to read. Braces are added where
    // missing because UnpackCode always writes them.
    const std::string braced = text.front() == '{' ? text : "{" + text + "}";
    FUZZ_REQUIRE(UnpackCode(packed) == Upper(braced));
    // A GUID is never taken for a packed code: the packed form is named instead.
    FUZZ_REQUIRE(packedProblem.find(packed) != std::string::npos);
  }
  return 0;
}
