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

struct Row {
  std::string code;  // as the registry names the product
  std::string product;
  std::string version;
  std::string order;
};

void KeepReport(const WalkReport& report, void* reports) {
  static_cast<std::vector<WalkReport>*>(reports)->push_back(report);
}

// Product codes are shown as the GUIDs administrators know, when they are packed codes.
std::string ProductShown(const std::string& code) {
  return PackedCodeProblem(code).empty() ? UnpackCode(code) : ShownAnsiText(code);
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

// The shared fields are equal: the order comes from the number of fields alone.
bool OrderedByFieldCount(const std::string& installed, const std::string& requested) {
  return OrderedByComponentCount(installed, requested);
}

// The row of the product a report is about, new for a product not seen before: every report
// of a product names it, so the rows do not rest on the order of the reports.
Row& RowOf(std::vector<Row>& rows, const std::string& code) {
  for (auto row = rows.rbegin(); row != rows.rend(); ++row)
    if (row->code == code) return *row;
  rows.push_back({code, ProductShown(code), "", ""});
  return rows.back();
}

std::vector<Row> RowsOf(const std::vector<WalkReport>& reports,
                        const std::string& requestedVersion) {
  std::vector<Row> rows;
  for (const WalkReport& report : reports) {
    if (const auto* found = std::get_if<walk::ProductFound>(&report)) {
      RowOf(rows, found->productCode);
    } else if (const auto* missing = std::get_if<walk::ProductKeyMissing>(&report)) {
      Row& row = RowOf(rows, missing->productCode);
      row.version = missing->error == ERROR_FILE_NOT_FOUND
                        ? "not installed for the machine"
                        : "key unreadable, " + ErrorText(missing->error);
      row.order = "not counted";
    } else if (const auto* read = std::get_if<walk::VersionRead>(&report)) {
      Row& row = RowOf(rows, read->productCode);
      row.version = read->version.empty() ? "(empty)" : ShownAnsiText(read->version);
      row.order = OrderWord(read->order);
      if (OrderedByFieldCount(read->version, requestedVersion))
        row.order += ", by " + std::to_string(VersionComponentCount(read->version)) +
                     " fields against " + std::to_string(VersionComponentCount(requestedVersion)) +
                     ", the shared ones equal";
    } else if (const auto* unread = std::get_if<walk::VersionMissing>(&report)) {
      Row& row = RowOf(rows, unread->productCode);
      row.version = MissingVersionText(unread->error);
      row.order = OrderWord(unread->order);
    }
  }
  return rows;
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

std::string TableText(const std::vector<Row>& rows, const std::string& requestedVersion) {
  std::vector<Row> lines{
      {"", "Product code", "Version", "Against " + ShownAnsiText(requestedVersion)}};
  lines.insert(lines.end(), rows.begin(), rows.end());
  size_t productWidth = 0;
  size_t versionWidth = 0;
  for (const Row& line : lines) {
    productWidth = std::max(productWidth, Width(line.product));
    versionWidth = std::max(versionWidth, Width(line.version));
  }
  std::string text;
  for (const Row& line : lines)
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

// The installed version whose order came from the number of fields and decided the result:
// the newer one that ended the walk, or, when none did, any that was older only by its fields
// (its numbers could have made it newer). Empty when the numbers decided.
std::string VersionOrderedByFieldCount(const CheckFindings& findings) {
  for (const WalkReport& report : findings.reports) {
    const auto* read = std::get_if<walk::VersionRead>(&report);
    if (read == nullptr || !OrderedByFieldCount(read->version, findings.requestedVersion))
      continue;
    if ((findings.result == NewerFound) == (read->order == Newer)) return read->version;
  }
  return "";
}

// The packed code under which the 32 digits, read as a GUID whose dashes were removed, have
// a key: the first step of packing by hand, taken for the whole. Empty when there is none.
std::string PackedFormWithKey(const std::string& upgradeCode) {
  if (!PackedCodeProblem(upgradeCode).empty()) return "";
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
                                    const std::string& requestedVersion) {
  CheckFindings findings{descriptionFile, upgradeCode, requestedVersion, {}, NoneOrOlder, ""};
  findings.result = WalkInstalledProducts(UpgradeCodesKeyPrefix + upgradeCode, requestedVersion,
                                          KeepReport, &findings.reports);
  const auto* missing = std::get_if<walk::UpgradeKeyMissing>(&findings.reports.front());
  if (missing != nullptr && missing->error == ERROR_FILE_NOT_FOUND)
    findings.packedFormWithKey = PackedFormWithKey(upgradeCode);
  return findings;
}

std::string FieldCountNote(const CheckFindings& findings) {
  const std::string installed = VersionOrderedByFieldCount(findings);
  if (installed.empty()) return "";
  return "the result comes from the number of fields: the installed " +
         ShownAnsiText(installed) + " has " + std::to_string(VersionComponentCount(installed)) +
         " fields, the requested " + ShownAnsiText(findings.requestedVersion) + " has " +
         std::to_string(VersionComponentCount(findings.requestedVersion)) +
         ", the fields both have are equal, and Quillmore.exe counts the version with more "
         "fields as newer";
}

std::vector<std::string> DescriptionProblems(const std::string& upgradeCode,
                                             const std::string& requestedVersion) {
  std::vector<std::string> problems;
  if (upgradeCode.empty()) {
    problems.push_back("The description file has no upgrade code, so no product is ever found.");
  } else if (GuidProblem(upgradeCode).empty()) {
    problems.push_back("The upgrade code " + upgradeCode +
                       " is a GUID that was not packed, so no product is ever found; write " +
                       PackGuid(upgradeCode) + " instead.");
  } else {
    const std::string problem = PackedCodeProblem(upgradeCode);
    if (!problem.empty())
      problems.push_back("The upgrade code is not 32 hexadecimal digits (" + problem +
                         "), so no product is ever found.");
  }
  const std::string versionProblem = VersionProblem(requestedVersion);
  if (!versionProblem.empty())
    problems.push_back("The requested version is not dotted numbers (" + versionProblem +
                       "), so installed versions are ordered against something else.");
  return problems;
}

std::string CheckReportText(const CheckFindings& findings) {
  std::string text = "Description file:  " + findings.descriptionFile + LineEnd;
  text += "Upgrade code:      " + ShownAnsiText(findings.upgradeCode);
  if (PackedCodeProblem(findings.upgradeCode).empty())
    text += " (packed), " + UnpackCode(findings.upgradeCode);
  text += LineEnd;
  text += "Requested version: " + ShownAnsiText(findings.requestedVersion) + LineEnd;
  std::vector<std::string> problems =
      DescriptionProblems(findings.upgradeCode, findings.requestedVersion);
  if (!PackedFormProblem(findings).empty()) problems.push_back(PackedFormProblem(findings));
  for (const std::string& problem : problems) text += "Problem: " + problem + LineEnd;
  text += LineEnd;

  const std::string upgradeKey = UpgradeCodesKeyPrefix + findings.upgradeCode;
  const std::vector<Row> rows = RowsOf(findings.reports, findings.requestedVersion);
  text +=
      "Installed products, from HKEY_CLASSES_ROOT\\" + ShownAnsiText(upgradeKey) + ":" + LineEnd;
  const auto* missing = std::get_if<walk::UpgradeKeyMissing>(&findings.reports.front());
  if (findings.upgradeCode.empty()) {
    text += "  none: without an upgrade code no key is looked up" + std::string(LineEnd);
  } else if (missing != nullptr) {
    const std::string failure = RegistryFailure(*missing);
    text += "  none: " + (failure.empty() ? "the key does not exist" : failure) + LineEnd;
  } else if (rows.empty()) {
    text += "  none: the key holds no product code" + std::string(LineEnd);
  } else {
    text += TableText(rows, findings.requestedVersion);
  }
  for (const WalkReport& report : findings.reports)
    if (std::holds_alternative<walk::EnumerationFailed>(report))
      text += "  The walk ended early: " + RegistryFailure(report) + "." + LineEnd;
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
  const std::vector<std::string> problems =
      DescriptionProblems(findings.upgradeCode, findings.requestedVersion);
  if (!problems.empty())
    return {ToolFailed, "", "cannot decide: " + findings.descriptionFile + ": " + problems.front(),
            ""};
  // Answered as Quillmore.exe decides; what might mislead goes to standard error.
  std::string warning = PackedFormProblem(findings);
  if (warning.empty() && !FieldCountNote(findings).empty())
    warning = FieldCountNote(findings) + ".";
  if (!warning.empty()) warning = "warning: " + findings.descriptionFile + ": " + warning;
  if (findings.result != NoneOrOlder) {
    // The product that decided: the newer one ends the walk; else the first of the same version.
    const VersionOrder wanted = findings.result == NewerFound ? Newer : Equal;
    for (const WalkReport& report : findings.reports) {
      const auto* read = std::get_if<walk::VersionRead>(&report);
      const auto* unread = std::get_if<walk::VersionMissing>(&report);
      if (read == nullptr && unread == nullptr) continue;
      const std::string& code = read != nullptr ? read->productCode : unread->productCode;
      if ((read != nullptr ? read->order : unread->order) != wanted) continue;
      std::string line = "Installed: " + ProductShown(code) + " ";
      line += read != nullptr ? ShownAnsiText(read->version) : "(no version)";
      line += wanted == Newer ? ", newer than " + ShownAnsiText(findings.requestedVersion)
                              : std::string(", the requested version");
      return {ToolSucceeded, line + LineEnd, "", warning};
    }
  }
  for (const WalkReport& report : findings.reports) {
    const std::string failure = RegistryFailure(report);
    if (!failure.empty()) return {ToolFailed, "", "cannot decide: " + failure + ".", warning};
  }
  return {ToolSucceeded, "", "", warning};
}
