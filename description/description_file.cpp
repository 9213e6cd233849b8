#include "description_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../platform/file.h"
#include "../platform/text.h"

namespace {

constexpr size_t MaximumPieceLength = 255;
constexpr int EndOfText = 0x1A;

enum class Encoding { Ansi, Utf16LittleEndian, Utf16BigEndian };

// A file that begins with a UTF-16 byte order mark is UTF-16 (Notepad's "Unicode", the
// redirection of Windows PowerShell 5.1); any other is read byte for byte as ANSI text.
Encoding EncodingOf(std::FILE* file) {
  const int first = std::fgetc(file);
  const int second = first == EOF ? EOF : std::fgetc(file);
  if (first == 0xFF && second == 0xFE) return Encoding::Utf16LittleEndian;
  if (first == 0xFE && second == 0xFF) return Encoding::Utf16BigEndian;
  std::rewind(file);
  return Encoding::Ansi;
}

// Reads a file as the platform's text mode reads an ANSI file: CR LF gives LF, and Ctrl-Z
// ends the text. UTF-16 text is first taken to the ANSI code page, a character at a time, so
// its lines are those of the same file saved as ANSI.
struct TextReader {
  TextReader(std::FILE* opened, Encoding encodingOfFile) : file(opened), encoding(encodingOfFile) {}

  std::FILE* file;
  Encoding encoding;
  bool ended = false;
  int held = EOF;          // a byte read ahead behind a CR
  int heldUnit = -1;       // a UTF-16 unit read ahead behind a lone high surrogate
  char converted[8];       // the ANSI bytes of the last UTF-16 character
  int convertedLength = 0;
  int convertedAt = 0;

  // The next UTF-16 unit, or -1 at the end of the file (an odd last byte included).
  int NextUnit() {
    if (heldUnit >= 0) {
      const int unit = heldUnit;
      heldUnit = -1;
      return unit;
    }
    const int first = std::fgetc(file);
    const int second = first == EOF ? EOF : std::fgetc(file);
    if (second == EOF) return -1;
    return encoding == Encoding::Utf16LittleEndian ? first | second << 8 : first << 8 | second;
  }

  // The next character's ANSI bytes into `converted`; false at the end of the file.
  bool ConvertNextCharacter() {
    wchar_t character[2];
    const int unit = NextUnit();
    if (unit < 0) return false;
    character[0] = static_cast<wchar_t>(unit);
    int length = 1;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const int next = NextUnit();
      if (next >= 0xDC00 && next <= 0xDFFF) {
        character[1] = static_cast<wchar_t>(next);
        length = 2;
      } else {
        heldUnit = next;
      }
    }
    convertedLength = WideCharToMultiByte(CP_ACP, 0, character, length, converted,
                                          sizeof converted, nullptr, nullptr);
    // A character without an ANSI form reads as the code page's default character.
    if (convertedLength <= 0) {
      converted[0] = '?';
      convertedLength = 1;
    }
    convertedAt = 0;
    return true;
  }

  int NextByte() {
    if (encoding == Encoding::Ansi) return std::fgetc(file);
    while (convertedAt == convertedLength)
      if (!ConvertNextCharacter()) return EOF;
    return static_cast<unsigned char>(converted[convertedAt++]);
  }

  int Next() {
    if (ended) return EOF;
    int c = held != EOF ? held : NextByte();
    held = EOF;
    if (c == '\r') {
      const int following = NextByte();
      if (following == '\n') return '\n';
      held = following;
    }
    if (c == EOF || c == EndOfText) {
      ended = true;
      return EOF;
    }
    return c;
  }

  // The next piece of at most 255 bytes up to and including a line feed; false when
  // nothing was left.
  bool ReadPiece(std::string& piece) {
    piece.clear();
    while (piece.size() < MaximumPieceLength) {
      const int c = Next();
      if (c == EOF) break;
      piece += static_cast<char>(c);
      if (c == '\n') break;
    }
    return !piece.empty();
  }
};

// The pieces that hold a tag: the first of them, and the file line of each, counted from 1.
struct TaggedPieces {
  std::string first;
  std::vector<unsigned long> lines;
};

// Reads the pieces up to the first that holds `tag`, or all of them. Ends the process with
// exit code 1 when the file cannot be opened.
TaggedPieces FindTaggedPieces(const std::wstring& path, const std::string& tag, bool firstOnly) {
  std::FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) std::exit(1);
  TextReader reader(file, EncodingOf(file));
  TaggedPieces found;
  std::string piece;
  unsigned long lineNumber = 1;
  while (reader.ReadPiece(piece)) {
    const bool endsLine = piece.back() == '\n';
    // The piece is a C text: a zero byte ends it.
    piece.erase(std::strlen(piece.c_str()));
    if (piece.find(tag) != std::string::npos) {
      if (found.lines.empty()) found.first = piece;
      found.lines.push_back(lineNumber);
      if (firstOnly) break;
    }
    if (endsLine) ++lineNumber;
  }
  std::fclose(file);
  return found;
}

}  // namespace

std::string ReadTaggedLine(const std::wstring& path, const std::string& tag) {
  return FindTaggedPieces(path, tag, true).first;
}

std::vector<unsigned long> LinesHoldingTag(const std::wstring& path, const std::string& tag) {
  return FindTaggedPieces(path, tag, false).lines;
}

std::string ExtractTagValue(const std::string& line) {
  const auto* text = reinterpret_cast<const unsigned char*>(line.c_str());
  const unsigned char* lastOpening = _mbsrchr(text, '<');
  const unsigned char* firstClosing = _mbschr(text, '>');
  const size_t headLength = lastOpening == nullptr ? 0 : static_cast<size_t>(lastOpening - text);
  const size_t start = firstClosing == nullptr ? 0 : static_cast<size_t>(firstClosing - text) + 1;
  return start < headLength ? line.substr(start, headLength - start) : std::string();
}
