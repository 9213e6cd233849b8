/*
 * Pins down the conversion between GUIDs and packed codes in both directions, and the messages for
 * text that is neither. Valid input must give an empty problem text before its conversion is
 * compared; malformed input goes to GuidProblem or PackedCodeProblem alone and is matched by the
 * start of the message.
 */
#include <gtest/gtest.h>

#include <string>

#include "tool/guid.h"

namespace {

// The last row makes the reordering visible, as its digits ascend: 01234567 is reversed to
// 76543210 and 89AB to BA98, while 0123 only has the digits of each pair swapped, giving 1032.
TEST(GuidTest, PackAndUnpack) {
  struct Case {
    const char* guid;
    const char* packed;
  };
  const Case cases[] = {
      // The README's example.
      {"{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B}", "1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0"},
      // The test packages' upgrade code.
      {"{6B1E3C2A-94D7-4F05-8A21-3C5D7E9F0B14}", "A2C3E1B67D4950F4A812C3D5E7F9B041"},
      {"{00000000-0000-0000-0000-000000000000}", "00000000000000000000000000000000"},
      {"{01234567-89AB-CDEF-0123-456789ABCDEF}", "76543210BA98FEDC1032547698BADCFE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GuidProblem(c.guid), "") << c.guid;
    EXPECT_EQ(PackGuid(c.guid), c.packed) << c.guid;
    EXPECT_EQ(PackedCodeProblem(c.packed), "") << c.packed;
    // The way back yields braces and upper case, so the GUIDs in the table have to be written that
    // way to compare equal.
    EXPECT_EQ(UnpackCode(c.packed), c.guid) << c.packed;
  }
}

TEST(GuidTest, EitherCaseAndBracesOptional) {
  const std::string packed = "1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0";
  for (const char* guid : {"C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B",
                           "{c3a5f8d1-e7b2-4c90-8a6b-5c4d3e2f1a0b}",
                           "c3a5f8d1-E7B2-4c90-8A6B-5c4d3e2f1a0b"}) {
    EXPECT_EQ(GuidProblem(guid), "") << guid;
    EXPECT_EQ(PackGuid(guid), packed) << guid;
  }
  // A packed code in lower case is accepted too, and the GUID still comes out in upper case.
  EXPECT_EQ(UnpackCode("1d8f5a3c2b7e09c4a8b6c5d4e3f2a1b0"),
            "{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B}");
}

TEST(GuidTest, MalformedGuidsNamedWhatIsWrong) {
  struct Case {
    std::string text;
    const char* problem;
  };
  // Positions count from 1 in the text as given, an opening brace included: the dash at index 23
  // of a bare GUID is character 25 of a braced one. A control character is named by its code, as
  // 0x01, since it could not be read in a message.
  const Case cases[] = {
      {"", "it is empty"},
      {"{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B", "it has a brace at one end only"},
      {"C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B}", "it has a brace at one end only"},
      {"{}", "it has 0 characters between the braces where a GUID has 36"},
      {"{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0}", "it has 35 characters between the braces"},
      {"C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0BB", "it has 37 characters where a GUID has 36"},
      {"{C3A5F8D1E7B24C908A6B5C4D3E2F1A0B}", "it has no dashes (if it is a packed code, unpack it)"},
      {"{C3A5F8D1-E7B2-4C90-8A6B_5C4D3E2F1A0B}", "it has '_' at character 25 where a dash belongs"},
      {"{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0G}", "it has 'G' at character 37, which is no hexadecimal"},
      {"C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0\x01", "it has 0x01 at character 36"},
      {"{C3A5F8D1 E7B2-4C90-8A6B-5C4D3E2F1A0B}", "it has ' ' at character 10 where a dash belongs"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GuidProblem(c.text).rfind(c.problem, 0), 0u)
        << c.text << ": " << GuidProblem(c.text);
}

TEST(GuidTest, MalformedPackedCodesNamedWhatIsWrong) {
  struct Case {
    std::string text;
    const char* problem;
  };
  // A GUID is recognized as such before its length or its first odd character is reported, so that
  // the message can offer the packed form instead of a mere digit count.
  const Case cases[] = {
      {"", "it is empty"},
      {"1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B", "it has 31 hexadecimal digits where a packed code has 32"},
      {"1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B00", "it has 33 hexadecimal digits"},
      {"1D8F5A3C2B7E09C4A8B6C5D4E3F2A1BZ", "it has 'Z' at character 32"},
      {" 1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0", "it has ' ' at character 1"},
      {"{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B}",
       "it is a GUID, not a packed code (its packed form is 1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0)"},
      {"C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B", "it is a GUID, not a packed code"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PackedCodeProblem(c.text).rfind(c.problem, 0), 0u)
        << c.text << ": " << PackedCodeProblem(c.text);
}

}  // namespace
