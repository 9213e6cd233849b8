// The ANSI code page's conversion and UTF-8 for host paths and the environment.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>

#include "../text.h"
#include "faults.h"

namespace {

// Read by the conversions in both directions, so text must be converted back under the same code
// page that produced it.
unsigned ansiCodePage = 1252;

// Code page 1252 where it differs from the first 256 code points.
const std::map<unsigned, unsigned char> windows1252Specials = {
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85},
    {0x2020, 0x86}, {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A},
    {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92},
    {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97},
    {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C},
    {0x017E, 0x9E}, {0x0178, 0x9F}};

// The few double-byte characters of code page 932 that tests use; 0x5C as a trail byte is
// the case that matters.
const std::map<unsigned, std::string> windows932DoubleBytes = {
    {0x30BD, "\x83\x5C"}, {0x8868, "\x95\x5C"}, {0x65E5, "\x93\xFA"},
    {0x672C, "\x96\x7B"}, {0x8A9E, "\x8C\xEA"}, {0x30C6, "\x83\x65"}};

// Converts one UTF-16 unit at a time, so a surrogate pair comes out as two question marks under
// either code page. Units below 0x80 are the same in both pages and are settled first.
std::string AnsiOf(unsigned unit) {
  if (unit < 0x80) return std::string(1, static_cast<char>(unit));
  if (ansiCodePage == 932) {
    // Half-width katakana are single bytes at a fixed distance: U+FF61 - 0xFEC0 = 0xA1, up to
    // U+FF9F, which becomes 0xDF. UnitOf adds the same number to go back.
    if (unit >= 0xFF61 && unit <= 0xFF9F) return std::string(1, static_cast<char>(unit - 0xFEC0));
    const auto found = windows932DoubleBytes.find(unit);
    if (found != windows932DoubleBytes.end()) return found->second;
    if (unit >= 0xD800 && unit <= 0xDFFF) return "?";
    // Other characters may well exist in code page 932, so a "?" could be a wrong answer. A test
    // that needs one has to add it to windows932DoubleBytes.
    std::fprintf(stderr, "stand-in WideCharToMultiByte: U+%04X is not modelled for 932\n", unit);
    std::abort();
  }
  const auto found = windows1252Specials.find(unit);
  if (found != windows1252Specials.end()) return std::string(1, static_cast<char>(found->second));
  if (unit >= 0xA0 && unit <= 0xFF) return std::string(1, static_cast<char>(unit));
  // The five bytes that 1252 leaves undefined map to themselves.
  if (unit == 0x81 || unit == 0x8D || unit == 0x8F || unit == 0x90 || unit == 0x9D)
    return std::string(1, static_cast<char>(unit));
  // Unlike in the 932 branch, whatever is left here has no place in the 1252 mapping, and the
  // replacement character is the proper result.
  return "?";
}

// The UTF-16 unit of the ANSI character at `at`, which moves past it.
unsigned UnitOf(const std::string& text, size_t& at) {
  const auto byte = static_cast<unsigned char>(text[at++]);
  if (byte < 0x80) return byte;
  if (ansiCodePage == 932) {
    if (byte >= 0xA1 && byte <= 0xDF) return byte + 0xFEC0;
    for (const auto& [unit, bytes] : windows932DoubleBytes)
      if (text.compare(at - 1, 2, bytes) == 0) {
        ++at;
        return unit;
      }
    std::fprintf(stderr, "stand-in MultiByteToWideChar: byte 0x%02X is not modelled for 932\n",
                 byte);
    std::abort();
  }
  // The table is keyed by code point, so going back means searching its values. A byte not found
  // there equals its code point, which also covers the five undefined bytes that AnsiOf passes
  // through.
  for (const auto& [unit, special] : windows1252Specials)
    if (special == byte) return unit;
  return byte;
}

// Encodes a code point in one to four bytes, six bits in each byte after the first. U+20AC takes
// the three-byte branch and gives E2 82 AC. Surrogates are not rejected, which Utf8Of depends on
// for unpaired ones.
void AppendUtf8(std::string& out, unsigned point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

}  // namespace

namespace standin {

// Only the code pages that AnsiOf and UnitOf have rules for are accepted; with another number both
// would silently treat it as 1252.
void SetAnsiCodePage(unsigned codePage) {
  if (codePage != 1252 && codePage != 932) {
    std::fprintf(stderr, "stand-in: code page %u is not modelled\n", codePage);
    std::abort();
  }
  ansiCodePage = codePage;
}

unsigned AnsiCodePage() { return ansiCodePage; }

void ResetText() { ansiCodePage = 1252; }

std::string Utf8Of(const std::wstring& utf16) {
  std::string out;
  for (size_t at = 0; at < utf16.size(); ++at) {
    // The mask leaves the 16 bits of a UTF-16 unit, whatever the width and sign of the host's
    // wchar_t.
    const unsigned unit = static_cast<unsigned>(utf16[at]) & 0xFFFF;
    // At the end of the text next is 0, which is no low surrogate, so a high surrogate in last
    // place counts as unpaired.
    const unsigned next = at + 1 < utf16.size() ? static_cast<unsigned>(utf16[at + 1]) & 0xFFFF : 0;
    if (unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. An unpaired surrogate takes the
      // other branch and becomes three bytes, which Utf16Of turns back into the same unit, so
      // nothing is lost on the way there and back.
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
      ++at;
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::wstring Utf16Of(const std::string& utf8) {
  std::wstring out;
  for (size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    // The first byte tells the length of the sequence. 0 marks a byte from 0x80 to 0xBF, which
    // cannot begin a character; that, or a sequence cut off by the end of the text, aborts.
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > utf8.size()) {
      std::fprintf(stderr, "stand-in: text is not UTF-8\n");
      std::abort();
    }
    // The shift leaves just the payload bits of the first byte: for length 3 the mask is 0x0F, so
    // E2 gives 2, and the bytes 82 AC then extend it to 0x82 and 0x20AC.
    unsigned point = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) point = (point << 6) | (utf8[at + i] & 0x3F);
    at += length;
    // Code points from 0x10000 up need two units: U+1F600 leaves 0xF600, whose upper bits 0x3D
    // give D83D and whose lower ten bits 0x200 give DE00.
    if (point >= 0x10000) {
      out += static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(point);
    }
  }
  return out;
}

}  // namespace standin

// Converts the whole text first and looks at the buffer afterwards, so a size query and a real
// conversion give the same count. A result of 0 always means failure, with the reason in the last
// error.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength,
                        LPSTR multiByte, int multiByteSize, LPCSTR defaultCharacter,
                        LPBOOL usedDefaultCharacter) {
  if (codePage != CP_ACP || flags != 0 || defaultCharacter != nullptr ||
      usedDefaultCharacter != nullptr || wide == nullptr || wideLength < -1) {
    std::fprintf(stderr, "stand-in WideCharToMultiByte: only CP_ACP without flags\n");
    std::abort();
  }
  // A length of -1 includes the terminating zero in the conversion and in the count returned. With
  // an explicit length only those units are converted, and no terminator is added.
  const size_t count = wideLength == -1 ? std::wcslen(wide) + 1 : static_cast<size_t>(wideLength);
  if (count == 0) {
    standin::SetLastError(87);  // ERROR_INVALID_PARAMETER
    return 0;
  }
  std::string converted;
  // Under code page 932 a unit can become two bytes, so the result may be longer than the input.
  // Callers should size the buffer from a query, not from the number of units.
  for (size_t at = 0; at < count; ++at) converted += AnsiOf(static_cast<unsigned>(wide[at]) & 0xFFFF);
  // A buffer size of 0 is the query: it returns the bytes needed and multiByte is not touched.
  if (multiByteSize == 0) return static_cast<int>(converted.size());
  // Nothing is written when the result does not fit; there is no partial output to use.
  if (converted.size() > static_cast<size_t>(multiByteSize)) {
    standin::SetLastError(122);  // ERROR_INSUFFICIENT_BUFFER
    return 0;
  }
  std::memcpy(multiByte, converted.data(), converted.size());
  return static_cast<int>(converted.size());
}

// The reverse of WideCharToMultiByte, with the same rules for -1, for a length of 0 and for the
// size query. Sizes on the wide side are in characters, not bytes.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteLength,
                        LPWSTR wide, int wideSize) {
  if (codePage != CP_ACP || flags != 0 || multiByte == nullptr || multiByteLength < -1) {
    std::fprintf(stderr, "stand-in MultiByteToWideChar: only CP_ACP without flags\n");
    std::abort();
  }
  const size_t count =
      multiByteLength == -1 ? std::strlen(multiByte) + 1 : static_cast<size_t>(multiByteLength);
  if (count == 0) {
    standin::SetLastError(87);  // ERROR_INVALID_PARAMETER
    return 0;
  }
  // Built with an explicit count, so zero bytes inside the input are converted too, and UnitOf
  // cannot look past the part the caller named.
  const std::string text(multiByte, count);
  std::wstring converted;
  // UnitOf moves at by one or two bytes, so the loop has no step of its own: "\x95\x5C" under 932
  // is two bytes but one unit.
  for (size_t at = 0; at < text.size();) converted += static_cast<wchar_t>(UnitOf(text, at));
  if (wideSize == 0) return static_cast<int>(converted.size());
  if (converted.size() > static_cast<size_t>(wideSize)) {
    standin::SetLastError(122);  // ERROR_INSUFFICIENT_BUFFER
    return 0;
  }
  std::wmemcpy(wide, converted.data(), converted.size());
  return static_cast<int>(converted.size());
}

wchar_t* _wgetenv(const wchar_t* name) {
  // Kept per name, as the C runtime keeps its wide environment for the process's life.
  static std::map<std::wstring, std::wstring> values;
  const char* value = std::getenv(standin::Utf8Of(name).c_str());
  // Null means that the variable is not set; one that is set but empty yields an empty string
  // instead.
  if (value == nullptr) return nullptr;
  // The pointer returned leads into this map entry. Looking up other names leaves it valid, since
  // a map does not move its entries, but another call for the same name overwrites the text and
  // may move it.
  std::wstring& kept = values[name];
  kept = standin::Utf16Of(value);
  return kept.data();
}
