#include "description_file.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "../platform/clock.h"
#include "../platform/file.h"
#include "../platform/process.h"
#include "../platform/text.h"

namespace {

constexpr size_t MaximumPieceLength = 255;
constexpr int EndOfText = 0x1A;
// Around a value, not part of it: a blank before the closing tag, a tab of the indent.
constexpr char AsciiWhiteSpace[] = " \t\r\n\v\f";

enum class Encoding { Ansi, Utf16LittleEndian, Utf16BigEndian };

// A file that begins with a UTF-16 byte order mark is UTF-16 (Notepad's "Unicode", the
// redirection of Windows PowerShell 5.1); any other is read byte for byte as ANSI text.
Encoding EncodingOf(int first, int second) {
  if (first == 0xFF && second == 0xFE) return Encoding::Utf16LittleEndian;
  if (first == 0xFE && second == 0xFF) return Encoding::Utf16BigEndian;
  return Encoding::Ansi;
}

// Reads a file as the platform's text mode reads an ANSI file: CR LF gives LF, and Ctrl-Z
// ends the text. UTF-16 text is first taken to the ANSI code page, a character at a time, so
// its lines are those of the same file saved as ANSI.
struct TextReader {
  // The file's first two bytes tell its encoding; an ANSI file's are its first text, read
  // from here rather than from the file again (no seek, which a pipe would not allow).
  explicit TextReader(std::FILE* opened) : file(opened) {
    const int first = std::fgetc(file);
    const int second = first == EOF ? EOF : std::fgetc(file);
    encoding = EncodingOf(first, second);
    if (encoding == Encoding::Ansi) {
      if (second != EOF) aheadBytes[aheadCount++] = second;
      if (first != EOF) aheadBytes[aheadCount++] = first;
    }
  }

  std::FILE* file;
  Encoding encoding;
  int aheadBytes[2];       // an ANSI file's first bytes, the last to give first
  int aheadCount = 0;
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
    if (aheadCount > 0) return aheadBytes[--aheadCount];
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

constexpr char UpgradeCodeTag[] = "<UpgradeCode>";
constexpr char DisplayVersionTag[] = "<DisplayVersion>";

// Whether the tag lies across the split between the end of one piece of a line and the next
// piece: no piece holds it whole.
bool LiesAcrossSplit(const std::string& endOfPiece, const std::string& nextPiece,
                     const char* tag) {
  const size_t reach = std::strlen(tag) - 1;
  const size_t from = endOfPiece.size() > reach ? endOfPiece.size() - reach : 0;
  return (endOfPiece.substr(from) + nextPiece.substr(0, reach)).find(tag) != std::string::npos;
}

// Notes a piece that holds the tag, and the first line that holds it across a split.
void NoteTag(const char* tag, const std::string& endOfPiece, const std::string& piece,
             unsigned long lineNumber, std::vector<TaggedLine>& tagged,
             unsigned long& splitLine) {
  if (piece.find(tag) != std::string::npos) tagged.push_back({lineNumber, ExtractTagValue(piece)});
  if (splitLine == 0 && LiesAcrossSplit(endOfPiece, piece, tag)) splitLine = lineNumber;
}

// A virus scanner, an indexer or a download may hold the file without read sharing for a
// moment: such an open is tried again, briefly at first, for this long in all.
constexpr ULONGLONG HeldFileWait = 10000;
constexpr DWORD HeldFileFirstPause = 10;
constexpr DWORD HeldFileLongestPause = 100;

bool HeldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// The file opened to read, or null with the system's error in `error`: the last one where it
// was held throughout.
std::FILE* OpenRidingOutHolders(const std::wstring& path, DWORD& error) {
  const ULONGLONG since = GetTickCount64();
  DWORD pause = HeldFileFirstPause;
  for (;;) {
    std::FILE* file = _wfopen(path.c_str(), L"rb");
    if (file != nullptr) return file;
    error = GetLastError();
    if (!HeldByAnother(error) || GetTickCount64() - since >= HeldFileWait) return nullptr;
    Sleep(pause);
    pause = pause * 2 < HeldFileLongestPause ? pause * 2 : HeldFileLongestPause;
  }
}

// Whether any byte from the reader's place to the end of the file is zero.
bool RestHoldsZeroByte(std::FILE* file) {
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
    if (c == 0) return true;
  return false;
}

}  // namespace

DescriptionContent ReadDescriptionFile(const std::wstring& path) {
  DescriptionContent content;
  DWORD openError = 0;
  std::FILE* file = OpenRidingOutHolders(path, openError);
  if (file == nullptr) {
    content.unreadable = true;
    content.openError = openError;
    return content;
  }
  TextReader reader(file);
  const Encoding encoding = reader.encoding;
  std::string piece;
  std::string endOfPiece;  // the last piece when the line goes on after it
  unsigned long lineNumber = 1;
  while (reader.ReadPiece(piece)) {
    const bool endsLine = piece.back() == '\n';
    // The piece is a C text: a zero byte ends it.
    const size_t length = std::strlen(piece.c_str());
    const bool cutShort = length < piece.size();
    if (cutShort && encoding == Encoding::Ansi) content.holdsZeroByte = true;
    piece.erase(length);
    NoteTag(UpgradeCodeTag, endOfPiece, piece, lineNumber, content.upgradeCodes,
            content.upgradeCodeSplitLine);
    NoteTag(DisplayVersionTag, endOfPiece, piece, lineNumber, content.displayVersions,
            content.displayVersionSplitLine);
    endOfPiece = endsLine || cutShort ? "" : piece;
    if (endsLine) ++lineNumber;
  }
  // The bytes after a Ctrl-Z are no text, but a zero byte among them still tells the encoding.
  if (encoding == Encoding::Ansi && !content.holdsZeroByte)
    content.holdsZeroByte = RestHoldsZeroByte(file);
  std::fclose(file);
  return content;
}

std::string FirstValue(const std::vector<TaggedLine>& tagged) {
  return tagged.empty() ? std::string() : tagged.front().value;
}

std::string ExtractTagValue(const std::string& line) {
  const auto* text = reinterpret_cast<const unsigned char*>(line.c_str());
  const unsigned char* lastOpening = _mbsrchr(text, '<');
  const unsigned char* firstClosing = _mbschr(text, '>');
  const size_t headLength = lastOpening == nullptr ? 0 : static_cast<size_t>(lastOpening - text);
  const size_t start = firstClosing == nullptr ? 0 : static_cast<size_t>(firstClosing - text) + 1;
  if (start >= headLength) return "";
  const size_t first = line.find_first_not_of(AsciiWhiteSpace, start);
  if (first >= headLength) return "";
  return line.substr(first, line.find_last_not_of(AsciiWhiteSpace, headLength - 1) + 1 - first);
}
