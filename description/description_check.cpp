/*
 * Decides whether the upgrade code and version read from the description file can be used, and
 * words the log line when they cannot. CheckDescription goes from the file to the values: tags cut
 * by a line split, lines that disagree, missing lines, then CheckDescriptionValues on the two
 * values themselves. The first problem found ends the check, so a verdict carries one refusal and
 * just the details that belong to it. RefusalLine turns that verdict into text, and an empty text
 * lets the run go on.
 */
#include "description_check.h"

#include <cstdint>

#include "../detection/version_compare.h"
#include "../text/packed_code.h"

namespace {

// RefusalLine spells out this limit and the next in its messages, so a change here needs one
// there.
constexpr unsigned MostVersionFields = 4;
constexpr std::uint64_t LargestField = 2147483647;

DescriptionVerdict Refused(DescriptionRefusal refusal) {
  DescriptionVerdict verdict;
  verdict.refusal = refusal;
  return verdict;
}

// The verdict on one tag's lines: the first value unlike the first line's, if any.
bool ValuesDiffer(const std::vector<TaggedLine>& tagged, DescriptionRefusal refusal,
                  DescriptionVerdict& verdict) {
  // Comparing with the first line is enough: values that all equal it equal one another. With no
  // lines the loop never reaches front(), and the answer is false with the verdict untouched.
  for (const TaggedLine& other : tagged) {
    if (other.value == tagged.front().value) continue;
    verdict = Refused(refusal);
    verdict.firstValue = tagged.front().value;
    verdict.otherValue = other.value;
    // All lines with the tag are listed, also those that agree: for the values A, A, B the verdict
    // gets three line numbers, with A and B as the two values.
    for (const TaggedLine& each : tagged) verdict.lines.push_back(each.line);
    return true;
  }
  return false;
}

// The first character or dot out of place, or a version that is empty or ends with a dot:
// whether it is plain numbers at all, whatever their count and size.
VersionFault FindFormFault(const std::string& version) {
  size_t fieldStart = 0;
  for (size_t at = 0; at < version.size(); ++at) {
    const char c = version[at];
    if (c == '.') {
      // No digit since the last dot or the start: 1..2 fails at position 2, .1 at position 0.
      if (at == fieldStart) return {DotWithoutNumber, at};
      fieldStart = at + 1;
    } else if (c < '0' || c > '9') {
      return {NotDigitOrDot, at};
    }
  }
  // Holds for the empty version, 0 == 0, and after a last dot: 1.2. leaves fieldStart at 4, its
  // size.
  if (fieldStart == version.size()) return {EndsWithoutNumber, version.size()};
  return {};
}

}  // namespace

// Looser than FindVersionFault: 1.2.3.4.5 and 99999999999 both pass here and are refused there.
bool IsPlainNumbers(const std::string& version) {
  return FindFormFault(version).kind == VersionSound;
}

VersionFault FindVersionFault(const std::string& version) {
  const VersionFault form = FindFormFault(version);
  // The form has to be sound first: the loop below subtracts '0' from whatever is not a dot.
  if (form.kind != VersionSound) return form;
  // Counted before the sizes are looked at, so five fields with a huge last one are reported as
  // too many, with position 0 because no single field is at fault.
  if (VersionComponentCount(version) > MostVersionFields) return {MoreThanFourFields, 0};
  size_t fieldStart = 0;
  std::uint64_t field = 0;
  for (size_t at = 0; at < version.size(); ++at) {
    if (version[at] == '.') {
      fieldStart = at + 1;
      field = 0;
      continue;
    }
    // By its value, leading zeros aside; past the largest it is not read on, so never wraps.
    field = field * 10 + static_cast<std::uint64_t>(version[at] - '0');
    // The test after each digit keeps the product below 2147483648 * 10, well inside 64 bits. For
    // 1.2147483648 the fault names position 2, where the field starts, not the digit that went
    // over.
    if (field > LargestField) return {FieldAboveLargest, fieldStart};
  }
  return {};
}

const char* TagOf(DescriptionRefusal refusal) {
  // Whatever is not listed here gets the version's tag, UpgradeCodeIsGuid included, so a new
  // upgrade code refusal that prints its tag must be added to this condition.
  return refusal == UpgradeCodeAcrossSplit || refusal == UpgradeCodeValuesDiffer ||
                 refusal == NoUpgradeCodeLine
             ? "<UpgradeCode>"
             : "<DisplayVersion>";
}

DescriptionVerdict CheckDescriptionValues(const std::string& upgradeCode,
                                          const std::string& requestedVersion) {
  if (!IsPackedCode(upgradeCode)) {
    // A GUID gets a refusal of its own because its packed form can be worked out and offered in
    // the message.
    if (!IsGuid(upgradeCode)) return Refused(UpgradeCodeNotPacked);
    DescriptionVerdict verdict = Refused(UpgradeCodeIsGuid);
    verdict.packedForm = PackGuid(upgradeCode);
    return verdict;
  }
  // A field above the largest the comparison takes as a number: it would clamp it.
  const VersionFaultKind fault = FindVersionFault(requestedVersion).kind;
  if (fault == FieldAboveLargest) return Refused(VersionFieldTooLarge);
  // Every other fault ends up here, from a letter as in 1.0a to a fifth field.
  if (fault != VersionSound) return Refused(VersionNotDotted);
  return {};
}

DescriptionVerdict CheckDescription(const DescriptionContent& content) {
  DescriptionVerdict verdict;
  // A tag that no piece holds whole is read from no line: the value read may not be the one
  // meant, even where another line holds the tag whole.
  if (content.upgradeCodeSplitLine != 0 || content.displayVersionSplitLine != 0) {
    // Line number 0 means no split. When both tags are split, the upgrade code alone is reported.
    const bool codeSplit = content.upgradeCodeSplitLine != 0;
    verdict = Refused(codeSplit ? UpgradeCodeAcrossSplit : DisplayVersionAcrossSplit);
    verdict.lines = {codeSplit ? content.upgradeCodeSplitLine : content.displayVersionSplitLine};
    return verdict;
  }
  // The || stops at the first difference, so the version's check cannot overwrite a verdict on the
  // upgrade code.
  if (ValuesDiffer(content.upgradeCodes, UpgradeCodeValuesDiffer, verdict) ||
      ValuesDiffer(content.displayVersions, DisplayVersionValuesDiffer, verdict))
    return verdict;
  // ValuesDiffer lets an empty list pass, so a missing tag is caught here, before FirstValue is
  // asked for its value.
  if (content.upgradeCodes.empty() || content.displayVersions.empty()) {
    verdict = Refused(content.upgradeCodes.empty() ? NoUpgradeCodeLine : NoDisplayVersionLine);
    verdict.zeroBytes = content.holdsZeroByte;
    return verdict;
  }
  // The lines of each tag agree by now, so the first value speaks for all of them.
  return CheckDescriptionValues(FirstValue(content.upgradeCodes),
                                FirstValue(content.displayVersions));
}

std::string RefusalLine(const DescriptionVerdict& verdict) {
  std::string line;
  // There is no default: a refusal without a case would be logged as the closing sentence alone.
  switch (verdict.refusal) {
    case DescriptionUsable:
      return "";
    case UpgradeCodeAcrossSplit:
    case DisplayVersionAcrossSplit:
      line.append("The xml-file holds ")
          .append(TagOf(verdict.refusal))
          .append(" across the split of a line longer than 255 bytes: put each element on a "
                  "line of its own.");
      break;
    case UpgradeCodeValuesDiffer:
    case DisplayVersionValuesDiffer:
      line.append("The xml-file holds ")
          .append(TagOf(verdict.refusal))
          .append(" on more than one line, with different values.");
      break;
    case NoUpgradeCodeLine:
    case NoDisplayVersionLine:
      line.append("The xml-file holds no line with ").append(TagOf(verdict.refusal));
      line.append(verdict.zeroBytes ? ": it holds zero bytes; save it as ANSI, UTF-8 or UTF-16 "
                                      "with a byte order mark."
                                    : ".");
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
    case VersionFieldTooLarge:
      line = "DisplayVersion from xml-file has a number above 2147483647.";
      break;
  }
  // RunQuillmore returns 2 after logging this line, so the number in the text and that return
  // value have to match.
  return line.append(" Application will be terminated with ExitCode 2.");
}
