#pragma once
#include <string>
#include <vector>

#include "../description/description_check.h"
#include "../detection/product_walk.h"

// One row of check's table: a product the walk found.
struct ProductRow {
  std::string code;      // as the registry names the product
  std::wstring product;  // as it is shown
  std::wstring version;
  std::wstring order;
};

// What `check` finds, filled in one pass over the walk's reports and read by the report and
// by the detection answer. The description file's two values as the program reads them.
struct CheckFindings {
  std::wstring descriptionFile;  // as it is shown
  std::string upgradeCode;
  std::string requestedVersion;
  DescriptionVerdict verdict;  // a refused file is looked up nowhere, as by the program
  // False for a command line that Quillmore.exe starts without a version check (check --).
  bool versionChecked = true;
  DetectionResult result = NoneOrOlder;
  // Why Quillmore.exe refuses the file, one sentence; none when it does not.
  std::vector<std::wstring> problems;
  bool upgradeKeyOpened = false;
  std::wstring upgradeKeyFailure;  // the key could not be opened other than by its absence
  std::vector<ProductRow> rows;
  std::wstring enumerationFailure;  // the walk ended early
  std::wstring registryFailure;     // the first failure that leaves the answer open
  std::wstring equalInstalled;      // --detect's line for the first product of the same version
  std::wstring newerInstalled;      // --detect's line for the newer product that ended the walk
  // The installed versions whose order came from the number of fields alone.
  std::string newerByFieldCount;
  std::string olderByFieldCount;
  // When the upgrade code has no key but its digits, packed as a GUID's, name one: that
  // packed code. Otherwise empty.
  std::string packedFormWithKey;
  // The package compared with the file (package_check.h): its "Package:" line, and a
  // "Problem:" line for each place where it is not the file's or cannot be read; CR LF.
  std::wstring packageLine;
  std::wstring packageProblemLines;
};

// Walks the installed products for the description file's values, as the program does, unless
// the program refuses the file (`verdict`, from CheckDescription or CheckDescriptionValues).
// `versionChecked`: false for a command line that Quillmore.exe starts without reading the
// file, whose problems then concern the installations that use the file.
CheckFindings FindInstalledProducts(const std::wstring& descriptionFile,
                                    const std::string& upgradeCode,
                                    const std::string& requestedVersion,
                                    const DescriptionVerdict& verdict,
                                    bool versionChecked = true);

// When the decision rests on the number of fields of the versions rather than on their
// numbers, why, as a clause; else the empty text.
std::wstring FieldCountNote(const CheckFindings& findings);

// check's "Problem:" lines, CR LF line ends: why Quillmore.exe refuses the file, an upgrade
// code it never finds as written, and where the package is not the file's. Empty when there is
// none; else check ends with 3 and detection-script writes no script.
std::wstring ProblemLines(const CheckFindings& findings);

// The report that `check` prints: the values, one row per product found, the decision.
// CR LF line ends.
std::wstring CheckReportText(const CheckFindings& findings);

// What `check --detect` answers: a line on standard output when the requested version or a
// newer one is installed, or why it cannot decide (one sentence, for standard error).
struct DetectAnswer {
  int exitCode;
  std::wstring output;
  std::wstring error;
};
DetectAnswer DetectAnswerOf(const CheckFindings& findings);
