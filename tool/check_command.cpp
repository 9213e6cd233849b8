// check and check --detect: the description file and the walk as Quillmore.exe has them; the
// description file read for detection-script too.
#include "../app/paths.h"
#include "../description/description_check.h"
#include "../description/description_file.h"
#include "../platform/process.h"
#include "../platform/registry.h"
#include "../text/decimal.h"
#include "check_report.h"
#include "commands.h"
#include "dry_run.h"
#include "exit_codes.h"
#include "file_problem.h"
#include "package_check.h"
#include "shown_text.h"

bool ReadDescriptionValues(const ToolArguments& arguments, const std::wstring& prefix,
                           DescriptionValues& values, ToolOutput& out) {
  values.path = arguments.operand;
  if (values.path.empty()) {
    const std::wstring program = OwnExecutablePath();
    if (program.empty()) {
      out.errors += ErrorLine(arguments, WideOfAscii("the tool's own path cannot be found, error " +
                                                     DecimalText(GetLastError()) +
                                                     "; name the description file."));
      return false;
    }
    values.path = DescriptionFileBeside(program);
  }
  // Shown and read by its full path, as the run has it; as given where it has none.
  const std::wstring fullPath = FullPathOf(values.path);
  if (!fullPath.empty()) values.path = fullPath;
  // Quillmore.exe would end with exit code 2 (missing) or 1 (unreadable) before its walk.
  std::string reason = MissingFileProblem(values.path);
  const DescriptionContent content =
      reason.empty() ? ReadDescriptionFile(values.path) : DescriptionContent{};
  if (content.unreadable)
    reason = "it cannot be opened for reading (" + ErrorText(content.openError) + ")";
  if (!reason.empty()) {
    out.errors += ErrorLine(arguments, prefix + values.path + WideOfAscii(": " + reason + "."));
    return false;
  }
  values.upgradeCode = FirstValue(content.upgradeCodes);
  values.requestedVersion = FirstValue(content.displayVersions);
  values.verdict = CheckDescription(content);
  return true;
}

int RunCheck(const ToolArguments& arguments, PackageReader read, ToolOutput& out) {
  DescriptionValues values;
  if (!ReadDescriptionValues(arguments, arguments.detect ? L"cannot decide: " : L"", values, out))
    return ToolFailed;
  // The file is checked and looked up as for any check, so that the exit code stays check's;
  // the report on a command line that Quillmore.exe does not check leaves the lookup out.
  const DryRun dryRun =
      arguments.dryRun ? DryRunOf(arguments.installerArguments) : DryRun{true, L""};
  out.output += dryRun.text;
  CheckFindings findings =
      FindInstalledProducts(values.path, values.upgradeCode, values.requestedVersion,
                            values.verdict, dryRun.versionChecked);
  ComparePackage(arguments, read, findings);
  if (arguments.detect) {
    const DetectAnswer answer = DetectAnswerOf(findings);
    out.output += answer.output;
    if (!answer.error.empty()) out.errors += ErrorLine(arguments, answer.error);
    return answer.exitCode;
  }
  out.output += CheckReportText(findings);
  return ProblemLines(findings).empty() ? ToolSucceeded : DescriptionFileFaulty;
}

int ReadScriptValues(const ToolArguments& arguments, PackageReader read, DescriptionValues& values,
                     ToolOutput& out) {
  if (!ReadDescriptionValues(arguments, L"", values, out)) return ToolFailed;
  // A script from such a file could never find the product: the deployment system would
  // install on every machine and report a failure after each.
  CheckFindings findings = FindInstalledProducts(values.path, values.upgradeCode,
                                                 values.requestedVersion, values.verdict);
  ComparePackage(arguments, read, findings);
  const std::wstring problems = ProblemLines(findings);
  if (problems.empty()) return ToolSucceeded;
  out.errors += ErrorLine(arguments, values.path + L": no script is written for this file.") +
                problems;
  return DescriptionFileFaulty;
}
