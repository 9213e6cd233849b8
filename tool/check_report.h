#pragma once
#include <string>
#include <vector>

#include "../detection/product_walk.h"

// What `check` finds: the description file's two values as the program reads them, and the
// walk's reports for them.
struct CheckFindings {
  std::string descriptionFile;  // as it is shown
  std::string upgradeCode;
  std::string requestedVersion;
  std::vector<WalkReport> reports;
  DetectionResult result;
  // When the upgrade code has no key but its digits, packed as a GUID's, name one: that
  // packed code. Otherwise empty.
  std::string packedFormWithKey;
};

// Walks the installed products for the description file's values, as the program does.
CheckFindings FindInstalledProducts(const std::string& descriptionFile,
                                    const std::string& upgradeCode,
                                    const std::string& requestedVersion);

// What in the description file's values makes the program find nothing or order wrongly,
// one sentence each; none when they are sound.
std::vector<std::string> DescriptionProblems(const std::string& upgradeCode,
                                             const std::string& requestedVersion);

// When the decision rests on the number of fields of the versions rather than on their
// numbers, why, as a clause; else the empty text.
std::string FieldCountNote(const CheckFindings& findings);

// The report that `check` prints: the values, one row per product found, the decision.
// CR LF line ends.
std::string CheckReportText(const CheckFindings& findings);

// What `check --detect` answers: a line on standard output when the requested version or a
// newer one is installed, or why it cannot decide (one sentence, for standard error); and,
// with an answer as Quillmore.exe decides, what may make it wrong (for standard error too).
struct DetectAnswer {
  int exitCode;
  std::string output;
  std::string error;
  std::string warning;
};
DetectAnswer DetectAnswerOf(const CheckFindings& findings);
