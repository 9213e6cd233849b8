#pragma once
#include <string>
#include <vector>

// Why a description file cannot be right, in the order the run checks it. Both programs
// decide by CheckDescriptionFile: Quillmore.exe refuses the file with exit code 2, the tool
// names the reason.
enum DescriptionRefusal {
  DescriptionUsable,
  UpgradeCodeOnSeveralLines,     // "<UpgradeCode>" in more than one line as read
  DisplayVersionOnSeveralLines,  // "<DisplayVersion>" in more than one line as read
  UpgradeCodeIsGuid,             // a GUID where its packed form belongs
  UpgradeCodeNotPacked,          // anything else but 32 hexadecimal digits
  VersionNotDotted,              // not one to four fields of digits joined by single dots
};

struct DescriptionVerdict {
  DescriptionRefusal refusal;
  // A tag on several lines: the file's lines that hold it, counted from 1, one for each piece
  // of 255 bytes that holds it.
  std::vector<unsigned long> lines;
  // A GUID: its packed form.
  std::string packedForm;
};

// The values alone: the upgrade code, then the version.
DescriptionVerdict CheckDescriptionValues(const std::string& upgradeCode,
                                          const std::string& requestedVersion);

// Each tag on one line only, "<UpgradeCode>" first; then the values as they were read from
// the file. Ends the process with exit code 1 when the file cannot be opened.
DescriptionVerdict CheckDescriptionFile(const std::wstring& path, const std::string& upgradeCode,
                                        const std::string& requestedVersion);

// The run log's line for a refusal; empty for a usable file.
std::string RefusalLine(const DescriptionVerdict& verdict);
