#include "check_report.h"

#include <algorithm>
#include <variant>

#include "../platform/installer.h"
#include "../text/decimal.h"
#include "description_text.h"
#include "exit_codes.h"
#include "file_problem.h"
#include "guid.h"
#include "shown_text.h"

namespace {

constexpr wchar_t LineEnd[] = L"\r\n";

// Product codes are shown as the GUIDs administrators know, when they are packed codes.
std::wstring ProductShown(const std::string& code) {
  return IsPackedCode(code) ? WideOfAscii(UnpackCode(code)) : ShownAnsiText(code);
}

std::wstring OrderWord(VersionOrder order) {
  if (order == Newer) return L"newer";
  return order == Equal ? L"the same" : L"older";
}

std::wstring MissingVersionText(LONG error) {
  if (error == ERROR_FILE_NOT_FOUND) return L"no DisplayVersion";
  if (error == ERROR_MORE_DATA) return L"DisplayVersion longer than 2000 bytes";
  return L"DisplayVersion unreadable, " + WideOfAscii(ErrorText(error));
}

// The row of the product a report is about, new for a product not seen before: every report
// of a product names it, so the rows do not rest on the order of the reports.
ProductRow& RowOf(std::vector<ProductRow>& rows, const std::string& code) {
  for (auto row = rows.rbegin(); row != rows.rend(); ++row)
    if (row->code == code) return *row;
  rows.push_back({code, ProductShown(code), L"", L""});
  return rows.back();
}

std::wstring Padded(const std::wstring& text, size_t width) {
  return text + std::wstring(width > ShownWidth(text) ? width - ShownWidth(text) : 0, L' ');
}

std::wstring TableText(const std::vector<ProductRow>& rows, const std::string& requestedVersion) {
  const ProductRow heading{"", L"Product code", L"Version",
                           L"Against " + ShownAnsiText(requestedVersion)};
  size_t productWidth = ShownWidth(heading.product);
  size_t versionWidth = ShownWidth(heading.version);
  for (const ProductRow& row : rows) {
    productWidth = std::max(productWidth, ShownWidth(row.product));
    versionWidth = std::max(versionWidth, ShownWidth(row.version));
  }
  std::wstring text;
  for (size_t at = 0; at <= rows.size(); ++at) {
    const ProductRow& line = at == 0 ? heading : rows[at - 1];
    text += L"  " + Padded(line.product, productWidth) + L"  " +
            Padded(line.version, versionWidth) + L"  " + line.order + LineEnd;
  }
  return text;
}

// The number of fields of a version, as shown.
std::wstring FieldCount(const std::string& version) {
  return WideOfAscii(DecimalText(VersionComponentCount(version)));
}

std::wstring DecisionText(DetectionResult result) {
  if (result == NewerFound) return L"skip, a newer version is installed";
  if (result == RequestedFound)
    return L"install, with a cancel (1602) counted as success: the requested version is installed";
  return L"install";
}

// The lines of the file named in a refusal for a repeated tag.
std::wstring LinesText(std::vector<unsigned long> lines) {
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  if (lines.size() == 1)
    return L"more than once in line " + WideOfAscii(DecimalText(lines[0])) +
           L", which is read in pieces of 255 bytes";
  std::wstring text = L"on lines " + WideOfAscii(DecimalText(lines[0]));
  for (size_t at = 1; at < lines.size(); ++at)
    text += (at + 1 == lines.size() ? L" and " : L", ") + WideOfAscii(DecimalText(lines[at]));
  return text;
}

// Why Quillmore.exe refuses the file, as a sentence; empty when it does not.
std::wstring RefusalProblem(const CheckFindings& findings) {
  const DescriptionVerdict& verdict = findings.verdict;
  const std::wstring refused = L"Quillmore.exe refuses the file (exit code 2)";
  switch (verdict.refusal) {
    case DescriptionUsable:
      return L"";
    case UpgradeCodeOnSeveralLines:
    case DisplayVersionOnSeveralLines: {
      const std::wstring tag =
          verdict.refusal == UpgradeCodeOnSeveralLines ? L"<UpgradeCode>" : L"<DisplayVersion>";
      return L"The description file holds " + tag + L" " + LinesText(verdict.lines) +
             L"; only the first would be read, so " + refused + L". Keep the tag on one line, "
             L"and out of comments.";
    }
    case UpgradeCodeIsGuid:
      return L"The upgrade code " + ShownAnsiText(findings.upgradeCode) +
             L" is a GUID, not its packed form, so " + refused + L"; write " +
             WideOfAscii(verdict.packedForm) + L" instead.";
    case UpgradeCodeNotPacked:
      return L"The upgrade code is not a packed code of 32 hexadecimal digits (" +
             WideOfAscii(PackedCodeProblem(findings.upgradeCode)) + L"), so " + refused + L".";
    case VersionNotDotted:
      return L"The requested version is not one to four dotted numbers (" +
             WideOfAscii(VersionProblem(findings.requestedVersion)) + L"), so " + refused + L".";
  }
  return L"";
}

// What is wrong with the values, the refusal first; a version the program takes but does not
// compare as written makes no refusal.
std::vector<std::wstring> ProblemsOf(const CheckFindings& findings) {
  if (findings.verdict.refusal != DescriptionUsable) return {RefusalProblem(findings)};
  const std::string versionProblem = VersionProblem(findings.requestedVersion);
  if (versionProblem.empty()) return {};
  return {L"The requested version is not dotted numbers (" + WideOfAscii(versionProblem) +
          L"), so installed versions are ordered against something else."};
}

// --detect's line for a product that decides.
std::wstring InstalledLine(const CheckFindings& findings, const std::string& code,
                           const std::wstring& version, VersionOrder order) {
  return L"Installed: " + ProductShown(code) + L" " + version +
         (order == Newer ? L", newer than " + ShownAnsiText(findings.requestedVersion)
                         : std::wstring(L", the requested version")) +
         LineEnd;
}

// Takes in the walk's reports, one at a time, as they happen.
struct ReportTaker {
  CheckFindings& findings;

  // A registry failure that leaves the walk's answer open (a missing key or value is an answer
  // itself); the first is the one --detect gives.
  std::wstring Failure(const wchar_t* key, const std::string& keyPath, const wchar_t* failed,
                       LONG error) {
    const std::wstring text = key + ShownAnsiText(keyPath) + failed + WideOfAscii(ErrorText(error));
    if (findings.registryFailure.empty()) findings.registryFailure = text;
    return text;
  }

  void operator()(const walk::UpgradeKeyMissing& step) {
    if (step.error != ERROR_FILE_NOT_FOUND)
      findings.upgradeKeyFailure =
          Failure(L"HKEY_CLASSES_ROOT\\", step.keyPath, L" could not be opened, ", step.error);
  }
  void operator()(const walk::UpgradeKeyOpened&) { findings.upgradeKeyOpened = true; }
  void operator()(const walk::ProductFound& step) { RowOf(findings.rows, step.productCode); }
  void operator()(const walk::ProductKeyMissing& step) {
    ProductRow& row = RowOf(findings.rows, step.productCode);
    if (step.error == ERROR_FILE_NOT_FOUND) {
      row.version = L"not installed for the machine";
    } else {
      Failure(L"HKEY_LOCAL_MACHINE\\", step.keyPath, L" could not be opened, ", step.error);
      row.version = L"key unreadable, " + WideOfAscii(ErrorText(step.error));
    }
    row.order = L"not counted";
  }
  void operator()(const walk::ProductKeyOpened&) {}
  void operator()(const walk::VersionRead& read) {
    ProductRow& row = RowOf(findings.rows, read.productCode);
    row.version = read.version.empty() ? L"(empty)" : ShownAnsiText(read.version);
    row.order = OrderWord(read.order);
    if (OrderedByComponentCount(read.version, findings.requestedVersion)) {
      row.order += L", by " + FieldCount(read.version) + L" fields against " +
                   FieldCount(findings.requestedVersion) + L", the shared ones equal";
      std::string& byFieldCount =
          read.order == Newer ? findings.newerByFieldCount : findings.olderByFieldCount;
      if (byFieldCount.empty()) byFieldCount = read.version;
    }
    Decides(read.productCode, row.version, read.order);
  }
  void operator()(const walk::VersionMissing& unread) {
    if (unread.error != ERROR_FILE_NOT_FOUND && unread.error != ERROR_MORE_DATA)
      Failure(L"the DisplayVersion of HKEY_LOCAL_MACHINE\\", unread.keyPath,
              L" could not be read, ", unread.error);
    ProductRow& row = RowOf(findings.rows, unread.productCode);
    row.version = MissingVersionText(unread.error);
    row.order = OrderWord(unread.order);
    Decides(unread.productCode, L"(no version)", unread.order);
  }
  void operator()(const walk::EnumerationFailed& step) {
    findings.enumerationFailure =
        Failure(L"the values of HKEY_CLASSES_ROOT\\", step.keyPath, L" could not be read, ",
                step.error);
  }
  void operator()(const walk::Concluded&) {}

  // --detect's line for the newer product that ends the walk, or the first of the same version.
  void Decides(const std::string& code, const std::wstring& version, VersionOrder order) {
    if (order == Newer)
      findings.newerInstalled = InstalledLine(findings, code, version, Newer);
    else if (order == Equal && findings.equalInstalled.empty())
      findings.equalInstalled = InstalledLine(findings, code, version, Equal);
  }
};

void TakeReport(const WalkReport& report, void* context) {
  std::visit(ReportTaker{*static_cast<CheckFindings*>(context)}, report);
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

std::wstring PackedFormProblem(const CheckFindings& findings) {
  if (findings.packedFormWithKey.empty()) return L"";
  return L"The upgrade code " + ShownAnsiText(findings.upgradeCode) +
         L" has no key, but its digits read as a GUID without dashes and packed do: it was not "
         L"packed, so no product is ever found; write " + WideOfAscii(findings.packedFormWithKey) +
         L" instead.";
}

}  // namespace

CheckFindings FindInstalledProducts(const std::wstring& descriptionFile,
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

std::wstring FieldCountNote(const CheckFindings& findings) {
  // The newer version that ended the walk; else one that was older only by its fields.
  const std::string& installed = findings.result == NewerFound ? findings.newerByFieldCount
                                                              : findings.olderByFieldCount;
  if (installed.empty()) return L"";
  return L"the result comes from the number of fields: the installed " +
         ShownAnsiText(installed) + L" has " + FieldCount(installed) + L" fields, the requested " +
         ShownAnsiText(findings.requestedVersion) + L" has " +
         FieldCount(findings.requestedVersion) +
         L", the fields both have are equal, and Quillmore.exe counts the version with more "
         L"fields as newer";
}

std::wstring CheckReportText(const CheckFindings& findings) {
  std::wstring text = L"Description file:  " + findings.descriptionFile + LineEnd;
  text += L"Upgrade code:      " + ShownAnsiText(findings.upgradeCode);
  if (IsPackedCode(findings.upgradeCode))
    text += L" (packed), " + WideOfAscii(UnpackCode(findings.upgradeCode));
  text += LineEnd;
  text += L"Requested version: " + ShownAnsiText(findings.requestedVersion) + LineEnd;
  for (const std::wstring& problem : findings.problems) text += L"Problem: " + problem + LineEnd;
  const std::wstring packedForm = PackedFormProblem(findings);
  if (!packedForm.empty()) text += L"Problem: " + packedForm + LineEnd;
  text += LineEnd;
  if (findings.verdict.refusal != DescriptionUsable)
    return text + L"Installed products: not looked up; Quillmore.exe refuses the file first." +
           LineEnd + LineEnd +
           L"Decision: refuse the description file, with exit code 2; no installer is started." +
           LineEnd;

  const std::string upgradeKey = UpgradeCodesKeyPrefix + findings.upgradeCode;
  text +=
      L"Installed products, from HKEY_CLASSES_ROOT\\" + ShownAnsiText(upgradeKey) + L":" + LineEnd;
  if (!findings.upgradeKeyOpened) {
    text += L"  none: " +
            (findings.upgradeKeyFailure.empty() ? L"the key does not exist"
                                                : findings.upgradeKeyFailure) +
            LineEnd;
  } else if (findings.rows.empty()) {
    text += L"  none: the key holds no product code" + std::wstring(LineEnd);
  } else {
    text += TableText(findings.rows, findings.requestedVersion);
  }
  if (!findings.enumerationFailure.empty())
    text += L"  The walk ended early: " + findings.enumerationFailure + L"." + LineEnd;
  if (findings.result == NewerFound)
    text += L"  The walk ends at the first newer version; products after it are not looked at." +
            std::wstring(LineEnd);
  text += LineEnd;
  const std::wstring fieldCount = FieldCountNote(findings);
  text += L"Decision: " + DecisionText(findings.result) +
          (fieldCount.empty() ? L"" : L"; " + fieldCount) + L"." + LineEnd;
  return text;
}

DetectAnswer DetectAnswerOf(const CheckFindings& findings) {
  if (!findings.problems.empty())
    return {ToolFailed, L"",
            L"cannot decide: " + findings.descriptionFile + L": " + findings.problems.front()};
  // Answered as Quillmore.exe decides, with nothing on standard error: a deployment system
  // may count anything there as "not installed". The notes stay with check.
  if (findings.result == NewerFound) return {ToolSucceeded, findings.newerInstalled, L""};
  if (findings.result == RequestedFound) return {ToolSucceeded, findings.equalInstalled, L""};
  if (!findings.registryFailure.empty())
    return {ToolFailed, L"", L"cannot decide: " + findings.registryFailure + L"."};
  return {ToolSucceeded, L"", L""};
}
