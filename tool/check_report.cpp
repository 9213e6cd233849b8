#include "check_report.h"

#include <algorithm>
#include <variant>

#include "../platform/installer.h"
#include "description_text.h"
#include "exit_codes.h"
#include "file_problem.h"
#include "guid.h"
#include "shown_text.h"

namespace {

constexpr char LineEnd[] = "\r\n";

// Product codes are shown as the GUIDs administrators know, when they are packed codes.
std::string ProductShown(const std::string& code) {
  return IsPackedCode(code) ? UnpackCode(code) : ShownAnsiText(code);
}

std::string OrderWord(VersionOrder order) {
  if (order == Newer) return "newer";
  return order == Equal ? "the same" : "older";
}

std::string MissingVersionText(LONG error) {
  if (error == ERROR_FILE_NOT_FOUND) return "no DisplayVersion";
  if (error == ERROR_MORE_DATA) return "DisplayVersion longer than 2000 bytes";
  return "DisplayVersion unreadable, " + ErrorText(error);
}

// A registry failure that leaves the walk's answer open; empty for the ones that are
// answers themselves (a missing key or value).
struct RegistryFailureText {
  std::string operator()(const walk::UpgradeKeyMissing& step) const {
    if (step.error == ERROR_FILE_NOT_FOUND) return "";
    return "HKEY_CLASSES_ROOT\\" + ShownAnsiText(step.keyPath) + " could not be opened, " +
           ErrorText(step.error);
  }
  std::string operator()(const walk::ProductKeyMissing& step) const {
    if (step.error == ERROR_FILE_NOT_FOUND) return "";
    return "HKEY_LOCAL_MACHINE\\" + ShownAnsiText(step.keyPath) + " could not be opened, " +
           ErrorText(step.error);
  }
  std::string operator()(const walk::VersionMissing& step) const {
    if (step.error == ERROR_FILE_NOT_FOUND || step.error == ERROR_MORE_DATA) return "";
    return "the DisplayVersion of HKEY_LOCAL_MACHINE\\" + ShownAnsiText(step.keyPath) +
           " could not be read, " + ErrorText(step.error);
  }
  std::string operator()(const walk::EnumerationFailed& step) const {
    return "the values of HKEY_CLASSES_ROOT\\" + ShownAnsiText(step.keyPath) +
           " could not be read, " + ErrorText(step.error);
  }
  template <typename Step>
  std::string operator()(const Step&) const {
    return "";
  }
};

std::string RegistryFailure(const WalkReport& report) {
  return std::visit(RegistryFailureText{}, report);
}

// The row of the product a report is about, new for a product not seen before: every report
// of a product names it, so the rows do not rest on the order of the reports.
ProductRow& RowOf(std::vector<ProductRow>& rows, const std::string& code) {
  for (auto row = rows.rbegin(); row != rows.rend(); ++row)
    if (row->code == code) return *row;
  rows.push_back({code, ProductShown(code), "", ""});
  return rows.back();
}

// The characters of a shown text: its bytes but the ones that continue a character.
size_t Width(const std::string& text) {
  size_t width = 0;
  for (char c : text) width += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
  return width;
}

std::string Padded(const std::string& text, size_t width) {
  return text + std::string(width > Width(text) ? width - Width(text) : 0, ' ');
}

std::string TableText(const std::vector<ProductRow>& rows, const std::string& requestedVersion) {
  std::vector<ProductRow> lines{
      {"", "Product code", "Version", "Against " + ShownAnsiText(requestedVersion)}};
  lines.insert(lines.end(), rows.begin(), rows.end());
  size_t productWidth = 0;
  size_t versionWidth = 0;
  for (const ProductRow& line : lines) {
    productWidth = std::max(productWidth, Width(line.product));
    versionWidth = std::max(versionWidth, Width(line.version));
  }
  std::string text;
  for (const ProductRow& line : lines)
    text += "  " + Padded(line.product, productWidth) + "  " + Padded(line.version, versionWidth) +
            "  " + line.order + LineEnd;
  return text;
}

std::string DecisionText(DetectionResult result) {
  if (result == NewerFound) return "skip, a newer version is installed";
  if (result == RequestedFound)
    return "install, with a cancel (1602) counted as success: the requested version is installed";
  return "install";
}

// The lines of the file named in a refusal for a repeated tag.
std::string LinesText(std::vector<unsigned long> lines) {
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  if (lines.size() == 1)
    return "more than once in line " + std::to_string(lines[0]) +
           ", which is read in pieces of 255 bytes";
  std::string text = "on lines " + std::to_string(lines[0]);
  for (size_t at = 1; at < lines.size(); ++at)
    text += (at + 1 == lines.size() ? " and " : ", ") + std::to_string(lines[at]);
  return text;
}

// Why Quillmore.exe refuses the file, as a sentence; empty when it does not.
std::string RefusalProblem(const CheckFindings& findings) {
  const DescriptionVerdict& verdict = findings.verdict;
  const std::string refused = "Quillmore.exe refuses the file (exit code 2)";
  switch (verdict.refusal) {
    case DescriptionUsable:
      return "";
    case UpgradeCodeOnSeveralLines:
    case DisplayVersionOnSeveralLines: {
      const std::string tag =
          verdict.refusal == UpgradeCodeOnSeveralLines ? "<UpgradeCode>" : "<DisplayVersion>";
      return "The description file holds " + tag + " " + LinesText(verdict.lines) +
             "; only the first would be read, so " + refused + ". Keep the tag on one line, "
             "and out of comments.";
    }
    case UpgradeCodeIsGuid:
      return "The upgrade code " + findings.upgradeCode + " is a GUID, not its packed form, so " +
             refused + "; write " + verdict.packedForm + " instead.";
    case UpgradeCodeNotPacked:
      return "The upgrade code is not a packed code of 32 hexadecimal digits (" +
             PackedCodeProblem(findings.upgradeCode) + "), so " + refused + ".";
    case VersionNotDotted:
      return "The requested version is not one to four dotted numbers (" +
             VersionProblem(findings.requestedVersion) + "), so " + refused + ".";
  }
  return "";
}

// What is wrong with the values, the refusal first; a version the program takes but does not
// compare as written makes no refusal.
std::vector<std::string> ProblemsOf(const CheckFindings& findings) {
  if (findings.verdict.refusal != DescriptionUsable) return {RefusalProblem(findings)};
  const std::string versionProblem = VersionProblem(findings.requestedVersion);
  if (versionProblem.empty()) return {};
  return {"The requested version is not dotted numbers (" + versionProblem +
          "), so installed versions are ordered against something else."};
}

// --detect's line for a product that decides.
std::string InstalledLine(const CheckFindings& findings, const std::string& code,
                          const std::string& version, VersionOrder order) {
  return "Installed: " + ProductShown(code) + " " + version +
         (order == Newer ? ", newer than " + ShownAnsiText(findings.requestedVersion)
                         : std::string(", the requested version")) +
         LineEnd;
}

// Takes in one report of the walk, as it happens.
void TakeReport(const WalkReport& report, void* context) {
  auto& findings = *static_cast<CheckFindings*>(context);
  const std::string failure = RegistryFailure(report);
  if (findings.registryFailure.empty()) findings.registryFailure = failure;
  if (std::holds_alternative<walk::UpgradeKeyMissing>(report)) {
    findings.upgradeKeyFailure = failure;
  } else if (std::holds_alternative<walk::UpgradeKeyOpened>(report)) {
    findings.upgradeKeyOpened = true;
  } else if (const auto* found = std::get_if<walk::ProductFound>(&report)) {
    RowOf(findings.rows, found->productCode);
  } else if (const auto* unopened = std::get_if<walk::ProductKeyMissing>(&report)) {
    ProductRow& row = RowOf(findings.rows, unopened->productCode);
    row.version = unopened->error == ERROR_FILE_NOT_FOUND
                      ? "not installed for the machine"
                      : "key unreadable, " + ErrorText(unopened->error);
    row.order = "not counted";
  } else if (const auto* read = std::get_if<walk::VersionRead>(&report)) {
    ProductRow& row = RowOf(findings.rows, read->productCode);
    row.version = read->version.empty() ? "(empty)" : ShownAnsiText(read->version);
    row.order = OrderWord(read->order);
    if (OrderedByComponentCount(read->version, findings.requestedVersion)) {
      row.order += ", by " + std::to_string(VersionComponentCount(read->version)) +
                   " fields against " +
                   std::to_string(VersionComponentCount(findings.requestedVersion)) +
                   ", the shared ones equal";
      std::string& byFieldCount =
          read->order == Newer ? findings.newerByFieldCount : findings.olderByFieldCount;
      if (byFieldCount.empty()) byFieldCount = read->version;
    }
    if (read->order == Newer)
      findings.newerInstalled = InstalledLine(findings, read->productCode, row.version, Newer);
    else if (read->order == Equal && findings.equalInstalled.empty())
      findings.equalInstalled = InstalledLine(findings, read->productCode, row.version, Equal);
  } else if (const auto* unread = std::get_if<walk::VersionMissing>(&report)) {
    ProductRow& row = RowOf(findings.rows, unread->productCode);
    row.version = MissingVersionText(unread->error);
    row.order = OrderWord(unread->order);
    if (unread->order == Newer)
      findings.newerInstalled =
          InstalledLine(findings, unread->productCode, "(no version)", Newer);
    else if (unread->order == Equal && findings.equalInstalled.empty())
      findings.equalInstalled =
          InstalledLine(findings, unread->productCode, "(no version)", Equal);
  } else if (std::holds_alternative<walk::EnumerationFailed>(report)) {
    findings.enumerationFailure = failure;
  }
}

// The packed code under which the 32 digits, read as a GUID whose dashes were removed, have
// a key: the first step of packing by hand, taken for the whole. Empty when there is none.
std::string PackedFormWithKey(const std::string& upgradeCode) {
  if (!IsPackedCode(upgradeCode)) return "";
  const std::string packed = PackGuid(upgradeCode);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, (UpgradeCodesKeyPrefix + packed).c_str(), 0,
                    InstallerKeyAccess, &key) != ERROR_SUCCESS)
    return "";
  RegCloseKey(key);
  return packed;
}

std::string PackedFormProblem(const CheckFindings& findings) {
  if (findings.packedFormWithKey.empty()) return "";
  return "The upgrade code " + findings.upgradeCode +
         " has no key, but its digits read as a GUID without dashes and packed do: it was not "
         "packed, so no product is ever found; write " + findings.packedFormWithKey +
         " instead.";
}

}  // namespace

CheckFindings FindInstalledProducts(const std::string& descriptionFile,
                                    const std::string& upgradeCode,
                                    const std::string& requestedVersion,
                                    const DescriptionVerdict& verdict) {
  CheckFindings findings;
  findings.descriptionFile = descriptionFile;
  findings.upgradeCode = upgradeCode;
  findings.requestedVersion = requestedVersion;
  findings.verdict = verdict;
  findings.problems = ProblemsOf(findings);
  if (verdict.refusal != DescriptionUsable) return findings;
  findings.result = WalkInstalledProducts(UpgradeCodesKeyPrefix + upgradeCode, requestedVersion,
                                          TakeReport, &findings);
  if (!findings.upgradeKeyOpened && findings.upgradeKeyFailure.empty())
    findings.packedFormWithKey = PackedFormWithKey(upgradeCode);
  return findings;
}

std::string FieldCountNote(const CheckFindings& findings) {
  // The newer version that ended the walk; else one that was older only by its fields.
  const std::string& installed = findings.result == NewerFound ? findings.newerByFieldCount
                                                               : findings.olderByFieldCount;
  if (installed.empty()) return "";
  return "the result comes from the number of fields: the installed " +
         ShownAnsiText(installed) + " has " + std::to_string(VersionComponentCount(installed)) +
         " fields, the requested " + ShownAnsiText(findings.requestedVersion) + " has " +
         std::to_string(VersionComponentCount(findings.requestedVersion)) +
         ", the fields both have are equal, and Quillmore.exe counts the version with more "
         "fields as newer";
}

std::string CheckReportText(const CheckFindings& findings) {
  std::string text = "Description file:  " + findings.descriptionFile + LineEnd;
  text += "Upgrade code:      " + ShownAnsiText(findings.upgradeCode);
  if (IsPackedCode(findings.upgradeCode))
    text += " (packed), " + UnpackCode(findings.upgradeCode);
  text += LineEnd;
  text += "Requested version: " + ShownAnsiText(findings.requestedVersion) + LineEnd;
  for (const std::string& problem : findings.problems) text += "Problem: " + problem + LineEnd;
  const std::string packedForm = PackedFormProblem(findings);
  if (!packedForm.empty()) text += "Problem: " + packedForm + LineEnd;
  text += LineEnd;
  if (findings.verdict.refusal != DescriptionUsable)
    return text + "Installed products: not looked up; Quillmore.exe refuses the file first." +
           LineEnd + LineEnd +
           "Decision: refuse the description file, with exit code 2; no installer is started." +
           LineEnd;

  const std::string upgradeKey = UpgradeCodesKeyPrefix + findings.upgradeCode;
  text +=
      "Installed products, from HKEY_CLASSES_ROOT\\" + ShownAnsiText(upgradeKey) + ":" + LineEnd;
  if (!findings.upgradeKeyOpened) {
    text += "  none: " +
            (findings.upgradeKeyFailure.empty() ? "the key does not exist"
                                                : findings.upgradeKeyFailure) +
            LineEnd;
  } else if (findings.rows.empty()) {
    text += "  none: the key holds no product code" + std::string(LineEnd);
  } else {
    text += TableText(findings.rows, findings.requestedVersion);
  }
  if (!findings.enumerationFailure.empty())
    text += "  The walk ended early: " + findings.enumerationFailure + "." + LineEnd;
  if (findings.result == NewerFound)
    text += "  The walk ends at the first newer version; products after it are not looked at." +
            std::string(LineEnd);
  text += LineEnd;
  const std::string fieldCount = FieldCountNote(findings);
  text += "Decision: " + DecisionText(findings.result) +
          (fieldCount.empty() ? "" : "; " + fieldCount) + "." + LineEnd;
  return text;
}

DetectAnswer DetectAnswerOf(const CheckFindings& findings) {
  if (!findings.problems.empty())
    return {ToolFailed, "",
            "cannot decide: " + findings.descriptionFile + ": " + findings.problems.front(), ""};
  // Answered as Quillmore.exe decides; what might mislead goes to standard error.
  std::string warning = PackedFormProblem(findings);
  if (warning.empty() && !FieldCountNote(findings).empty())
    warning = FieldCountNote(findings) + ".";
  if (!warning.empty()) warning = "warning: " + findings.descriptionFile + ": " + warning;
  if (findings.result == NewerFound) return {ToolSucceeded, findings.newerInstalled, "", warning};
  if (findings.result == RequestedFound)
    return {ToolSucceeded, findings.equalInstalled, "", warning};
  if (!findings.registryFailure.empty())
    return {ToolFailed, "", "cannot decide: " + findings.registryFailure + ".", warning};
  return {ToolSucceeded, "", "", warning};
}
