// Input: a whole description file, ANSI or UTF-16. Both tags are looked up in it, as a run does.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

// The first piece that holds the tag: pieces end after a line feed or at 255 bytes, and a
// zero byte ends the text of its piece.
std::string FirstPieceWith(const std::string& text, const std::string& tag) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    if (end - start > 255) end = start + 255;
    std::string piece = text.substr(start, end - start);
    piece = piece.substr(0, piece.find('\0'));
    if (piece.find(tag) != std::string::npos) return piece;
    start = end;
  }
  return "";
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
    FUZZ_REQUIRE(value == (between ? line.substr(start, lastOpening - start) : ""));
    return;
  }
  if (value.empty()) return;
  // Double-byte text: a bracket may be hidden behind a lead byte, so only the shape is sure:
  // a piece of the line behind a ">" (or at its start) and in front of a "<".
  bool placed = false;
  for (size_t start = line.find(value); start != std::string::npos && !placed;
       start = line.find(value, start + 1))
    placed = (start == 0 || line[start - 1] == '>') && line[start + value.size()] == '<';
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
  for (const char* tag : {"<UpgradeCode>", "<DisplayVersion>"}) {
    standin::SetAnsiCodePage(1252);
    const std::string line = ReadTaggedLine(standin::Utf16Of(filePath), tag);
    FUZZ_REQUIRE(line == FirstPieceWith(text, tag));
    CheckValue(line, 1252);
    CheckValue(line, 932);
  }
  return 0;
}
