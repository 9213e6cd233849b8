#include "description_check.h"

#include "../text/packed_code.h"
#include "description_file.h"

namespace {

constexpr unsigned MostVersionFields = 4;

// One to four fields of the digits 0-9 joined by single dots: a package's ProductVersion.
bool IsDottedVersion(const std::string& version) {
  unsigned fields = 1;
  bool fieldHasDigit = false;
  for (char c : version) {
    if (c == '.') {
      if (!fieldHasDigit || ++fields > MostVersionFields) return false;
      fieldHasDigit = false;
    } else if (c >= '0' && c <= '9') {
      fieldHasDigit = true;
    } else {
      return false;
    }
  }
  return fieldHasDigit;
}

const char* TagOf(DescriptionRefusal refusal) {
  return refusal == UpgradeCodeOnSeveralLines ? "<UpgradeCode>" : "<DisplayVersion>";
}

}  // namespace

DescriptionVerdict CheckDescriptionValues(const std::string& upgradeCode,
                                          const std::string& requestedVersion) {
  if (!IsPackedCode(upgradeCode)) {
    if (IsGuid(upgradeCode)) return {UpgradeCodeIsGuid, {}, PackGuid(upgradeCode)};
    return {UpgradeCodeNotPacked, {}, ""};
  }
  if (!IsDottedVersion(requestedVersion)) return {VersionNotDotted, {}, ""};
  return {DescriptionUsable, {}, ""};
}

DescriptionVerdict CheckDescriptionFile(const std::wstring& path, const std::string& upgradeCode,
                                        const std::string& requestedVersion) {
  for (DescriptionRefusal refusal : {UpgradeCodeOnSeveralLines, DisplayVersionOnSeveralLines}) {
    std::vector<unsigned long> lines = LinesHoldingTag(path, TagOf(refusal));
    if (lines.size() > 1) return {refusal, lines, ""};
  }
  return CheckDescriptionValues(upgradeCode, requestedVersion);
}

std::string RefusalLine(const DescriptionVerdict& verdict) {
  std::string line;
  switch (verdict.refusal) {
    case DescriptionUsable:
      return "";
    case UpgradeCodeOnSeveralLines:
    case DisplayVersionOnSeveralLines:
      line.append("The xml-file holds ")
          .append(TagOf(verdict.refusal))
          .append(" on more than one line.");
      break;
    case UpgradeCodeIsGuid:
      line.append("UpgradeCode from xml-file is a GUID, not its packed form: write ")
          .append(verdict.packedForm)
          .append(" instead.");
      break;
    case UpgradeCodeNotPacked:
      line = "UpgradeCode from xml-file is not a packed code of 32 hexadecimal digits.";
      break;
    case VersionNotDotted:
      line = "DisplayVersion from xml-file is not a version of one to four dotted numbers.";
      break;
  }
  return line.append(" Application will be terminated with ExitCode 2.");
}
