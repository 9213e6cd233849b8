#include "check_report.h"

#include <algorithm>
#include <variant>

#include "../detection/version_compare.h"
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

std::string OrderWord(VersionOrder order) {
  if (order == Newer) return "newer";
  return order == Equal ? "the same" : "older";
}

std::string MissingVersionText(LONG error) {
  if (error == ERROR_FILE_NOT_FOUND) return "no DisplayVersion";
  if (error == ERROR_MORE_DATA) return "DisplayVersion longer than 2000 bytes";
  return "DisplayVersion unreadable, " + ErrorText(error);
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
  const ProductRow heading{"", WideOfAscii("Product code"), WideOfAscii("Version"),
                           ShownAnsiText("Against " + requestedVersion)};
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
std::string FieldCount(const std::string& version) {
  return DecimalText(VersionComponentCount(version));
}

// "1 field", "3 fields".
std::string FieldsText(const std::string& version) {
  return FieldCount(version) + (VersionComponentCount(version) == 1 ? " field" : " fields");
}

std::string DecisionText(DetectionResult result) {
  if (result == NewerFound) return "skip, a newer version is installed";
  if (result == RequestedFound)
    return "install, with a cancel (1602) counted as success: the requested version is installed";
  return "install";
}

// The lines of the file named in a refusal for a tag repeated with different values.
std::string LinesText(std::vector<unsigned long> lines) {
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  if (lines.size() == 1)
    return "more than once in line " + DecimalText(lines[0]) +
           ", which is read in pieces of 255 bytes,";
  std::string text = "on lines " + DecimalText(lines[0]);
  for (size_t at = 1; at < lines.size(); ++at)
    text += (at + 1 == lines.size() ? " and " : ", ") + DecimalText(lines[at]);
  return text;
}

// What mends a file whose layout hides a value from the program's reading, line by line.
constexpr char LayoutAdvice[] =
    " Put each element, with its value, on a line of its own, as describe writes it.";

// A value that the layout left empty (an element split over lines) or filled with markup (a
// comment or another element on its line, the whole file on one line).
const char* AdviceForValue(const std::string& value) {
  return value.empty() || value.find('<') != std::string::npos ? LayoutAdvice : "";
}

// Why Quillmore.exe refuses the file, as a sentence in the ANSI code page (it may hold the
// upgrade code); empty when it does not.
std::string RefusalProblem(const CheckFindings& findings) {
  const DescriptionVerdict& verdict = findings.verdict;
  // A line that is not checked is started without the file being read.
  const std::string refused =
      findings.versionChecked
          ? "Quillmore.exe refuses the file (exit code 2)"
          : "Quillmore.exe refuses the file for every installation that it checks (exit code 2)";
  const std::string tag = TagOf(verdict.refusal);
  switch (verdict.refusal) {
    case DescriptionUsable:
      return "";
    case UpgradeCodeAcrossSplit:
    case DisplayVersionAcrossSplit:
      return "The description file holds " + tag + " across the split of line " +
             DecimalText(verdict.lines.front()) +
             ", which is longer than 255 bytes and read in pieces of 255 bytes: no piece holds "
             "the tag whole, so " + refused + "." + LayoutAdvice;
    case UpgradeCodeValuesDiffer:
    case DisplayVersionValuesDiffer:
      return "The description file holds " + tag + " " + LinesText(verdict.lines) +
             " with different values, " + verdict.firstValue + " and " + verdict.otherValue +
             "; Quillmore.exe cannot tell which is meant, so " + refused +
             ". Keep the tag on one line, and out of comments.";
    case NoUpgradeCodeLine:
    case NoDisplayVersionLine:
      if (verdict.zeroBytes)
        return "The description file holds no line with " + tag +
               ": it holds zero bytes (UTF-16 saved without its byte order mark, say), so " +
               refused + ". Save it as ANSI, UTF-8 or UTF-16 with a byte order mark.";
      return "The description file holds no line with " + tag + " (the element is missing, or "
             "its tag is written otherwise: tags are matched exactly), so " + refused + "." +
             LayoutAdvice;
    case UpgradeCodeIsGuid:
      return "The upgrade code " + findings.upgradeCode + " is a GUID, not its packed form, so " +
             refused + "; write " + verdict.packedForm + " instead.";
    case UpgradeCodeNotPacked:
      return "The upgrade code is not a packed code of 32 hexadecimal digits (" +
             PackedCodeProblem(findings.upgradeCode) + "), so " + refused + "." +
             AdviceForValue(findings.upgradeCode);
    case VersionNotDotted:
      return "The requested version is not one to four dotted numbers (" +
             VersionProblem(findings.requestedVersion) + "), so " + refused + "." +
             AdviceForValue(findings.requestedVersion);
    case VersionFieldTooLarge:
      return "The requested version has a number too large to compare (" +
             VersionProblem(findings.requestedVersion) + "), so " + refused + ".";
  }
  return "";
}

// Why the program refuses the file, if it does.
std::vector<std::wstring> ProblemsOf(const CheckFindings& findings) {
  if (findings.verdict.refusal == DescriptionUsable) return {};
  return {ShownAnsiText(RefusalProblem(findings))};
}

// --detect's line for a product that decides.
std::wstring InstalledLine(const CheckFindings& findings, const std::string& code,
                           const std::wstring& version, VersionOrder order) {
  return WideOfAscii("Installed: ") + ProductShown(code) + L" " + version +
         ShownAnsiText(order == Newer ? ", newer than " + findings.requestedVersion
                                      : ", the requested version") +
         LineEnd;
}

// Takes in the walk's reports, one at a time, as they happen.
struct ReportTaker {
  CheckFindings& findings;

  // A registry failure that leaves the walk's answer open (a missing key or value is an answer
  // itself); the first is the one --detect gives.
  std::wstring Failure(const char* key, const std::string& keyPath, const char* failed,
                       LONG error) {
    const std::wstring text = ShownAnsiText(key + keyPath + failed + ErrorText(error));
    if (findings.registryFailure.empty()) findings.registryFailure = text;
    return text;
  }

  void operator()(const walk::UpgradeKeyMissing& step) {
    if (step.error != ERROR_FILE_NOT_FOUND)
      findings.upgradeKeyFailure =
          Failure("HKEY_CLASSES_ROOT\\", step.keyPath, " could not be opened, ", step.error);
  }
  void operator()(const walk::UpgradeKeyOpened&) { findings.upgradeKeyOpened = true; }
  void operator()(const walk::ProductFound& step) { RowOf(findings.rows, step.productCode); }
  void operator()(const walk::ProductKeyMissing& step) {
    ProductRow& row = RowOf(findings.rows, step.productCode);
    if (step.error == ERROR_FILE_NOT_FOUND) {
      row.version = WideOfAscii("not installed for the machine");
    } else {
      Failure("HKEY_LOCAL_MACHINE\\", step.keyPath, " could not be opened, ", step.error);
      row.version = WideOfAscii("key unreadable, " + ErrorText(step.error));
    }
    row.order = WideOfAscii("not counted");
  }
  void operator()(const walk::ProductKeyOpened&) {}
  void operator()(const walk::VersionRead& read) {
    ProductRow& row = RowOf(findings.rows, read.productCode);
    row.version = ShownAnsiText(read.version.empty() ? "(empty)" : read.version);
    std::string order = OrderWord(read.order);
    // Changed by hand, say: the order comes from the leading digits of each field alone. Up
    // to a zero byte, as the comparison reads it.
    if (!IsPlainNumbers(read.version.c_str()))
      order += ", not numbers: read as " + VersionAsCompared(read.version);
    if (OrderedByComponentCount(read.version, findings.requestedVersion)) {
      order += ", by " + FieldsText(read.version) + " against " +
               FieldCount(findings.requestedVersion) + ", the shared ones equal";
      std::string& byFieldCount =
          read.order == Newer ? findings.newerByFieldCount : findings.olderByFieldCount;
      if (byFieldCount.empty()) byFieldCount = read.version;
    }
    row.order = WideOfAscii(order);
    Decides(read.productCode, row.version, read.order);
  }
  void operator()(const walk::VersionMissing& unread) {
    if (unread.error != ERROR_FILE_NOT_FOUND && unread.error != ERROR_MORE_DATA)
      Failure("the DisplayVersion of HKEY_LOCAL_MACHINE\\", unread.keyPath,
              " could not be read, ", unread.error);
    ProductRow& row = RowOf(findings.rows, unread.productCode);
    row.version = WideOfAscii(MissingVersionText(unread.error));
    row.order = WideOfAscii(OrderWord(unread.order));
    Decides(unread.productCode, WideOfAscii("(no version)"), unread.order);
  }
  void operator()(const walk::EnumerationFailed& step) {
    findings.enumerationFailure =
        Failure("the values of HKEY_CLASSES_ROOT\\", step.keyPath, " could not be read, ",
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

// In the ANSI code page, as it holds the upgrade code.
std::string PackedFormProblem(const CheckFindings& findings) {
  if (findings.packedFormWithKey.empty()) return "";
  return "The upgrade code " + findings.upgradeCode +
         " has no key, but its digits read as a GUID without dashes and packed do: it was not "
         "packed, so no product is ever found; write " + findings.packedFormWithKey +
         " instead.";
}

}  // namespace

CheckFindings FindInstalledProducts(const std::wstring& descriptionFile,
                                    const std::string& upgradeCode,
                                    const std::string& requestedVersion,
                                    const DescriptionVerdict& verdict, bool versionChecked) {
  CheckFindings findings;
  findings.descriptionFile = descriptionFile;
  findings.upgradeCode = upgradeCode;
  findings.requestedVersion = requestedVersion;
  findings.verdict = verdict;
  findings.versionChecked = versionChecked;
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
  return ShownAnsiText(
      "the result comes from the number of fields: the installed " + installed + " has " +
      FieldsText(installed) + ", the requested " + findings.requestedVersion + " has " +
      FieldCount(findings.requestedVersion) +
      ", the fields both have are equal, and Quillmore.exe counts the version with more "
      "fields as newer");
}

std::wstring ProblemLines(const CheckFindings& findings) {
  std::wstring lines;
  for (const std::wstring& problem : findings.problems) lines += L"Problem: " + problem + LineEnd;
  const std::string packedForm = PackedFormProblem(findings);
  if (!packedForm.empty()) lines += ShownAnsiText("Problem: " + packedForm + "\r\n");
  return lines + findings.packageProblemLines;
}

std::wstring CheckReportText(const CheckFindings& findings) {
  std::wstring text = L"Description file:  " + findings.descriptionFile + LineEnd;
  // The values and what the tool says of them are ANSI texts, shown once they are composed.
  std::string values = "Upgrade code:      " + findings.upgradeCode;
  if (IsPackedCode(findings.upgradeCode))
    values += " (packed), " + UnpackCode(findings.upgradeCode);
  values += "\r\nRequested version: " + findings.requestedVersion + "\r\n";
  text += ShownAnsiText(values);
  text += findings.packageLine + ProblemLines(findings) + LineEnd;
  if (!findings.versionChecked)
    return text + WideOfAscii(
                      "Installed products: not looked up; Quillmore.exe checks neither the file "
                      "nor the versions for this command line.\r\n\r\n"
                      "Decision: start msiexec without a version check.\r\n");
  if (findings.verdict.refusal != DescriptionUsable)
    return text + WideOfAscii(
                      "Installed products: not looked up; Quillmore.exe refuses the file first."
                      "\r\n\r\n"
                      "Decision: refuse the description file, with exit code 2; no installer is "
                      "started.\r\n");

  text += ShownAnsiText(std::string("Installed products, from HKEY_CLASSES_ROOT\\") +
                        UpgradeCodesKeyPrefix + findings.upgradeCode + ":\r\n");
  if (!findings.upgradeKeyOpened) {
    text += L"  none: " +
            (findings.upgradeKeyFailure.empty() ? WideOfAscii("the key does not exist")
                                                : findings.upgradeKeyFailure) +
            LineEnd;
  } else if (findings.rows.empty()) {
    text += WideOfAscii("  none: the key holds no product code\r\n");
  } else {
    text += TableText(findings.rows, findings.requestedVersion);
  }
  if (!findings.enumerationFailure.empty())
    text += WideOfAscii("  The walk ended early: ") + findings.enumerationFailure + L"." + LineEnd;
  if (findings.result == NewerFound)
    text += WideOfAscii(
        "  The walk ends at the first newer version; products after it are not looked at.\r\n");
  text += LineEnd;
  const std::wstring fieldCount = FieldCountNote(findings);
  text += WideOfAscii("Decision: " + DecisionText(findings.result)) +
          (fieldCount.empty() ? L"" : L"; " + fieldCount) + L"." + LineEnd;
  return text;
}

DetectAnswer DetectAnswerOf(const CheckFindings& findings) {
  if (!findings.problems.empty())
    return {ToolFailed, L"",
            WideOfAscii("cannot decide: ") + findings.descriptionFile + L": " +
                findings.problems.front()};
  // Answered as Quillmore.exe decides, with nothing on standard error: a deployment system
  // may count anything there as "not installed". The notes stay with check.
  if (findings.result == NewerFound) return {ToolSucceeded, findings.newerInstalled, L""};
  if (findings.result == RequestedFound) return {ToolSucceeded, findings.equalInstalled, L""};
  if (!findings.registryFailure.empty())
    return {ToolFailed, L"", L"cannot decide: " + findings.registryFailure + L"."};
  return {ToolSucceeded, L"", L""};
}
