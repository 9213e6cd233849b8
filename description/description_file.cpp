#include "description_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../platform/file.h"

namespace {

constexpr size_t MaximumPieceLength = 255;
constexpr int EndOfText = 0x1A;

// Reads a file as the platform's text mode does: CR LF gives LF, and Ctrl-Z ends the text.
struct TextReader {
  std::FILE* file;
  bool ended = false;

  int Next() {
    if (ended) return EOF;
    int c = std::fgetc(file);
    if (c == '\r') {
      const int following = std::fgetc(file);
      if (following == '\n') return '\n';
      if (following != EOF) std::ungetc(following, file);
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

}  // namespace

std::string ReadTaggedLine(const std::wstring& path, const std::string& tag) {
  std::FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) std::exit(1);
  TextReader reader{file};
  std::string piece;
  std::string found;
  while (reader.ReadPiece(piece)) {
    // The piece is a C text: a zero byte ends it.
    piece.resize(std::strlen(piece.c_str()));
    if (piece.find(tag) != std::string::npos) {
      found = piece;
      break;
    }
  }
  std::fclose(file);
  return found;
}

std::string ExtractTagValue(const std::string& line) {
  const auto* text = reinterpret_cast<const unsigned char*>(line.c_str());
  const unsigned char* lastOpening = _mbsrchr(text, '<');
  const unsigned char* firstClosing = _mbschr(text, '>');
  const size_t headLength = lastOpening == nullptr ? 0 : static_cast<size_t>(lastOpening - text);
  const size_t start = firstClosing == nullptr ? 0 : static_cast<size_t>(firstClosing - text) + 1;
  return start < headLength ? line.substr(start, headLength - start) : std::string();
}
