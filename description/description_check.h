#pragma once
#include <string>
#include <vector>

#include "description_file.h"

// Why a description file cannot be right, in the order the run checks it. Both programs
// decide by CheckDescription: Quillmore.exe refuses the file with exit code 2, the tool names
// the reason.
enum DescriptionRefusal {
  DescriptionUsable,
  UpgradeCodeAcrossSplit,      // "<UpgradeCode>" across the split of a line of over 255 bytes
  DisplayVersionAcrossSplit,   // "<DisplayVersion>" the same
  UpgradeCodeValuesDiffer,     // "<UpgradeCode>" on several lines, not all with one value
  DisplayVersionValuesDiffer,  // "<DisplayVersion>" on several lines, not all with one value
  NoUpgradeCodeLine,           // no line holds "<UpgradeCode>"
  NoDisplayVersionLine,        // no line holds "<DisplayVersion>"
  UpgradeCodeIsGuid,           // a GUID where its packed form belongs
  UpgradeCodeNotPacked,        // anything else but 32 hexadecimal digits
  VersionNotDotted,            // not one to four fields of digits joined by single dots
  VersionFieldTooLarge,        // a field above 2147483647
};

struct DescriptionVerdict {
  DescriptionRefusal refusal = DescriptionUsable;
  // A tag across a split: its line, counted from 1. Values that differ: the file's lines that
  // hold the tag, one for each piece of 255 bytes that holds it; the first line's value and
  // the first value unlike it.
  std::vector<unsigned long> lines;
  std::string firstValue;
  std::string otherValue;
  // No line with a tag: the file holds zero bytes.
  bool zeroBytes = false;
  // A GUID: its packed form.
  std::string packedForm;
};

// Where a requested version breaks the rule of one to four fields of the digits 0-9 joined by
// single dots, none above 2147483647 by its value (the form of a package's ProductVersion, each
// field one that the comparison takes as a number). The first fault from the left, a
// character or dot out of place before too many fields, and those before a field too large.
enum VersionFaultKind {
  VersionSound,
  NotDigitOrDot,       // at: that character
  DotWithoutNumber,    // at: the dot, with no digit since the start or the dot before it
  EndsWithoutNumber,   // the version is empty or ends with a dot; at: its length
  MoreThanFourFields,  // how many: VersionComponentCount
  FieldAboveLargest,   // at: the field's first character
};
struct VersionFault {
  VersionFaultKind kind = VersionSound;
  size_t at = 0;
};
VersionFault FindVersionFault(const std::string& version);

// Fields of the digits 0-9 joined by single dots, any number of fields of any size: the form
// in which the Windows Installer writes a DisplayVersion from a ProductVersion. Every report on
// a version's form asks this; its field count is VersionComponentCount.
bool IsPlainNumbers(const std::string& version);

// The values alone: the upgrade code, then the version.
DescriptionVerdict CheckDescriptionValues(const std::string& upgradeCode,
                                          const std::string& requestedVersion);

// The whole file, "<UpgradeCode>" before "<DisplayVersion>" at each step: a tag across the
// split of a long line; the tags on several lines with different values; a tag on no line;
// then the values of the first lines.
DescriptionVerdict CheckDescription(const DescriptionContent& content);

// The run log's line for a refusal; empty for a usable file.
std::string RefusalLine(const DescriptionVerdict& verdict);

// The tag a refusal names, for the refusals of a tag's lines.
const char* TagOf(DescriptionRefusal refusal);
