// Input: a whole description file, ANSI or UTF-16. Both tags are looked up in it, as a run does.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "description/description_file.h"
#include "fuzz_check.h"
#include "platform/text.h"
#include "platform/standin/control.h"

namespace {

std::string filePath;

void RemoveFile() { std::remove(filePath.c_str()); }

// The bytes behind a UTF-16 byte order mark in the ANSI code page (1252), the odd last byte
// left out; other files as they are.
std::string AnsiContent(const uint8_t* data, size_t size) {
  const bool little = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
  const bool big = size >= 2 && data[0] == 0xFE && data[1] == 0xFF;
  if (!little && !big) return std::string(reinterpret_cast<const char*>(data), size);
  std::wstring units;
  for (size_t at = 2; at + 1 < size; at += 2)
    units += static_cast<wchar_t>(little ? data[at] | data[at + 1] << 8 : data[at] << 8 | data[at + 1]);
  if (units.empty()) return "";
  std::string ansi(units.size() * 2, '\0');
  const int written = WideCharToMultiByte(CP_ACP, 0, units.data(), static_cast<int>(units.size()),
                                          ansi.data(), static_cast<int>(ansi.size()), nullptr, nullptr);
  FUZZ_REQUIRE(written > 0);
  ansi.resize(static_cast<size_t>(written));
  return ansi;
}

// The text as the platform's text mode yields it: up to the first Ctrl-Z, CR LF read as LF.
std::string TextModeContent(const uint8_t* data, size_t size) {
  std::string raw = AnsiContent(data, size);
  raw = raw.substr(0, raw.find('\x1a'));
  std::string text;
  for (size_t at = 0; at < raw.size(); ++at) {
    if (raw[at] == '\r' && at + 1 < raw.size() && raw[at + 1] == '\n') continue;
    text += raw[at];
  }
  return text;
}

// The pieces that hold the tag: pieces end after a line feed or at 255 bytes, and a zero byte
// ends the text of its piece.
std::vector<std::string> PiecesWith(const std::string& text, const std::string& tag) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    if (end - start > 255) end = start + 255;
    std::string piece = text.substr(start, end - start);
    piece = piece.substr(0, piece.find('\0'));
    if (piece.find(tag) != std::string::npos) pieces.push_back(piece);
    start = end;
  }
  return pieces;
}

// The first line, from 1, where the tag stands across a multiple of 255 bytes from the line's
// start, with no zero byte between the start of its piece and the tag; 0 when none does.
unsigned long LineWithTagAcrossSplit(const std::string& text, const std::string& tag) {
  unsigned long lineNumber = 1;
  for (size_t lineStart = 0; lineStart < text.size(); ++lineNumber) {
    size_t lineEnd = text.find('\n', lineStart);
    lineEnd = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
    const std::string line = text.substr(lineStart, lineEnd - lineStart);
    for (size_t at = line.find(tag); at != std::string::npos; at = line.find(tag, at + 1)) {
      const size_t pieceStart = at / 255 * 255;
      const bool across = (at + tag.size() - 1) / 255 != at / 255;
      if (across && line.find('\0', pieceStart) >= at) return lineNumber;
    }
    lineStart = lineEnd;
  }
  return 0;
}

constexpr char WhiteSpace[] = " \t\r\n\v\f";

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(WhiteSpace);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(WhiteSpace) + 1 - first);
}

void CheckValue(const std::string& line, unsigned codePage) {
  standin::SetAnsiCodePage(codePage);
  const std::string value = ExtractTagValue(line);
  if (codePage == 1252) {
    // Single-byte text: behind the first ">" (or from the start without one) up to the last "<".
    const size_t firstClosing = line.find('>');
    const size_t start = firstClosing == std::string::npos ? 0 : firstClosing + 1;
    const size_t lastOpening = line.rfind('<');
    const bool between = lastOpening != std::string::npos && lastOpening > start;
    FUZZ_REQUIRE(value == (between ? Trimmed(line.substr(start, lastOpening - start)) : ""));
    return;
  }
  if (value.empty()) return;
  // Double-byte text: a bracket may be hidden behind a lead byte, so only the shape is sure:
  // a piece of the line behind a ">" (or at its start) and in front of a "<", white space
  // around it left out.
  FUZZ_REQUIRE(value == Trimmed(value));
  const auto before = [&](size_t at) {
    while (at > 0 && std::strchr(WhiteSpace, line[at - 1]) != nullptr) --at;
    return at == 0 || line[at - 1] == '>';
  };
  const auto after = [&](size_t at) {
    while (at < line.size() && std::strchr(WhiteSpace, line[at]) != nullptr) ++at;
    return at < line.size() && line[at] == '<';
  };
  bool placed = false;
  for (size_t start = line.find(value); start != std::string::npos && !placed;
       start = line.find(value, start + 1))
    placed = before(start) && after(start + value.size());
  FUZZ_REQUIRE(placed);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char name[] = "/tmp/quillmore-fuzz-description-XXXXXX";
  const int descriptor = mkstemp(name);
  if (descriptor < 0) std::abort();
  close(descriptor);
  filePath = name;
  std::atexit(RemoveFile);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(filePath.c_str(), "wb");
  if (file == nullptr) std::abort();
  const bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) std::abort();

  // UTF-16 files are taken to code page 1252, whose every character the stand-in models.
  standin::SetAnsiCodePage(1252);
  const std::string text = TextModeContent(data, size);
  const DescriptionContent content = ReadDescriptionFile(standin::Utf16Of(filePath));
  for (const char* tag : {"<UpgradeCode>", "<DisplayVersion>"}) {
    const std::vector<TaggedLine>& read =
        tag[1] == 'U' ? content.upgradeCodes : content.displayVersions;
    const unsigned long splitLine =
        tag[1] == 'U' ? content.upgradeCodeSplitLine : content.displayVersionSplitLine;
    FUZZ_REQUIRE(splitLine == LineWithTagAcrossSplit(text, tag));
    const std::vector<std::string> pieces = PiecesWith(text, tag);
    FUZZ_REQUIRE(read.size() == pieces.size());
    for (size_t at = 0; at < pieces.size(); ++at) {
      standin::SetAnsiCodePage(1252);
      FUZZ_REQUIRE(read[at].value == ExtractTagValue(pieces[at]));
    }
    if (pieces.empty()) continue;
    CheckValue(pieces.front(), 1252);
    CheckValue(pieces.front(), 932);
  }
  return 0;
}
