#pragma once
#include <string>

// What Quillmore.exe makes of a command line, read with its own code: the lines that check
// prints before its report, its warnings among them, and whether the line is checked against
// the installed versions.
struct DryRun {
  bool versionChecked;
  std::wstring text;  // CR LF line ends, a blank line last
};
DryRun DryRunOf(const std::wstring& installerArguments);
