#pragma once
#include <string>
#include <vector>

#include "../platform/types.h"

// A piece of the description file that holds a tag: the file's line it belongs to, counted
// from 1, and the value read from it (ExtractTagValue).
struct TaggedLine {
  unsigned long line;
  std::string value;
};

// All that a run needs of the description file, read in one pass: every piece that holds
// "<UpgradeCode>", and every one that holds "<DisplayVersion>", in the file's order. The file
// is read as text mode reads it, in pieces of at most 255 bytes up to and including a line
// feed, each piece a C text (a zero byte ends it): a line longer than 255 bytes may count more
// than once. A file that begins with a UTF-16 byte order mark (little- or big-endian) is read
// as the same text in the ANSI code page.
struct DescriptionContent {
  std::vector<TaggedLine> upgradeCodes;
  std::vector<TaggedLine> displayVersions;
  // A file without a byte order mark holds a zero byte (UTF-16 saved without its mark, say).
  bool holdsZeroByte = false;
  // The first line, counted from 1, that holds the tag across the split between two of its
  // pieces, so that no piece holds it whole; 0 when there is none.
  unsigned long upgradeCodeSplitLine = 0;
  unsigned long displayVersionSplitLine = 0;
  // The file could not be opened for reading, for the system's error code `openError`; then
  // nothing else was read. A file that another process holds without read sharing is tried
  // again for up to 10 seconds before that.
  bool unreadable = false;
  DWORD openError = 0;
};

DescriptionContent ReadDescriptionFile(const std::wstring& path);

// The value of the first piece that holds the tag, or the empty text when none does.
std::string FirstValue(const std::vector<TaggedLine>& tagged);

// The text between the first ">" and the last "<" of the line, without the ASCII white space
// around it (space, tab, CR, LF, VT, FF); the empty text when there is none.
std::string ExtractTagValue(const std::string& line);
