#include "check_report.h"

#include <algorithm>

#include "../platform/installer.h"
#include "description_text.h"
#include "exit_codes.h"
#include "file_problem.h"
#include "guid.h"

namespace {

constexpr char LineEnd[] = "\r\n";

struct Row {
  std::string product;
  std::string version;
  std::string order;
};

void KeepReport(const WalkReport& report, void* reports) {
  static_cast<std::vector<WalkReport>*>(reports)->push_back(report);
}

// Product codes are shown as the GUIDs administrators know, when they are packed codes.
std::string ProductShown(const std::string& code) {
  return PackedCodeProblem(code).empty() ? UnpackCode(code) : code;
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
std::string RegistryFailure(const WalkReport& report) {
  switch (report.step) {
    case WalkStep::UpgradeKeyMissing:
      if (report.error == ERROR_FILE_NOT_FOUND) return "";
      return "HKEY_CLASSES_ROOT\\" + report.keyPath + " could not be opened, " +
             ErrorText(report.error);
    case WalkStep::ProductKeyMissing:
      if (report.error == ERROR_FILE_NOT_FOUND) return "";
      return "HKEY_LOCAL_MACHINE\\" + report.keyPath + " could not be opened, " +
             ErrorText(report.error);
    case WalkStep::VersionMissing:
      if (report.error == ERROR_FILE_NOT_FOUND || report.error == ERROR_MORE_DATA) return "";
      return "the DisplayVersion of HKEY_LOCAL_MACHINE\\" + report.keyPath +
             " could not be read, " + ErrorText(report.error);
    case WalkStep::EnumerationFailed:
      return "the values of HKEY_CLASSES_ROOT\\" + report.keyPath + " could not be read, " +
             ErrorText(report.error);
    default:
      return "";
  }
}

std::vector<Row> RowsOf(const std::vector<WalkReport>& reports) {
  std::vector<Row> rows;
  for (const WalkReport& report : reports) {
    switch (report.step) {
      case WalkStep::ProductFound:
        rows.push_back({ProductShown(report.productCode), "", ""});
        break;
      case WalkStep::ProductKeyMissing:
        rows.back().version = report.error == ERROR_FILE_NOT_FOUND
                                  ? "not installed for the machine"
                                  : "key unreadable, " + ErrorText(report.error);
        rows.back().order = "not counted";
        break;
      case WalkStep::VersionRead:
        rows.back().version = report.version.empty() ? "(empty)" : report.version;
        rows.back().order = OrderWord(report.order);
        break;
      case WalkStep::VersionMissing:
        rows.back().version = MissingVersionText(report.error);
        rows.back().order = OrderWord(report.order);
        break;
      default:
        break;
    }
  }
  return rows;
}

std::string Padded(const std::string& text, size_t width) {
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::string TableText(const std::vector<Row>& rows, const std::string& requestedVersion) {
  std::vector<Row> lines{{"Product code", "Version", "Against " + requestedVersion}};
  lines.insert(lines.end(), rows.begin(), rows.end());
  size_t productWidth = 0;
  size_t versionWidth = 0;
  for (const Row& line : lines) {
    productWidth = std::max(productWidth, line.product.size());
    versionWidth = std::max(versionWidth, line.version.size());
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

}  // namespace

CheckFindings FindInstalledProducts(const std::string& descriptionFile,
                                    const std::string& upgradeCode,
                                    const std::string& requestedVersion) {
  CheckFindings findings{descriptionFile, upgradeCode, requestedVersion, {}, NoneOrOlder};
  findings.result = WalkInstalledProducts(UpgradeCodesKeyPrefix + upgradeCode, requestedVersion,
                                          KeepReport, &findings.reports);
  return findings;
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
  text += "Upgrade code:      " + findings.upgradeCode;
  if (PackedCodeProblem(findings.upgradeCode).empty())
    text += " (packed), " + UnpackCode(findings.upgradeCode);
  text += LineEnd;
  text += "Requested version: " + findings.requestedVersion + LineEnd;
  for (const std::string& problem :
       DescriptionProblems(findings.upgradeCode, findings.requestedVersion))
    text += "Problem: " + problem + LineEnd;
  text += LineEnd;

  const std::string upgradeKey = UpgradeCodesKeyPrefix + findings.upgradeCode;
  const std::vector<Row> rows = RowsOf(findings.reports);
  text += "Installed products, from HKEY_CLASSES_ROOT\\" + upgradeKey + ":" + LineEnd;
  if (!findings.reports.empty() && findings.reports.front().step == WalkStep::UpgradeKeyMissing) {
    const std::string failure = RegistryFailure(findings.reports.front());
    text += "  none: " + (failure.empty() ? "the key does not exist" : failure) + LineEnd;
  } else if (rows.empty()) {
    text += "  none: the key holds no product code" + std::string(LineEnd);
  } else {
    text += TableText(rows, findings.requestedVersion);
  }
  for (const WalkReport& report : findings.reports)
    if (report.step == WalkStep::EnumerationFailed)
      text += "  The walk ended early: " + RegistryFailure(report) + "." + LineEnd;
  if (findings.result == NewerFound)
    text += "  The walk ends at the first newer version; products after it are not looked at." +
            std::string(LineEnd);
  text += LineEnd;
  text += "Decision: " + DecisionText(findings.result) + "." + LineEnd;
  return text;
}

DetectAnswer DetectAnswerOf(const CheckFindings& findings) {
  const std::vector<std::string> problems =
      DescriptionProblems(findings.upgradeCode, findings.requestedVersion);
  if (!problems.empty())
    return {ToolFailed, "", "cannot decide: " + findings.descriptionFile + ": " + problems.front()};
  if (findings.result != NoneOrOlder) {
    // The product that decided: the newer one ends the walk; else the first of the same version.
    const VersionOrder wanted = findings.result == NewerFound ? Newer : Equal;
    for (const WalkReport& report : findings.reports) {
      const bool ordered =
          report.step == WalkStep::VersionRead || report.step == WalkStep::VersionMissing;
      if (!ordered || report.order != wanted) continue;
      std::string line = "Installed: " + ProductShown(report.productCode) + " ";
      line += report.step == WalkStep::VersionRead ? report.version : "(no version)";
      line += wanted == Newer ? ", newer than " + findings.requestedVersion
                              : std::string(", the requested version");
      return {ToolSucceeded, line + LineEnd, ""};
    }
  }
  for (const WalkReport& report : findings.reports) {
    const std::string failure = RegistryFailure(report);
    if (!failure.empty()) return {ToolFailed, "", "cannot decide: " + failure + "."};
  }
  return {ToolSucceeded, "", ""};
}
