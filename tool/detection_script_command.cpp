// detection-script: the description file's decision as a script for a deployment system's
// detection rule.
#include "check_report.h"
#include "commands.h"
#include "detection_script.h"
#include "exit_codes.h"
#include "output_file.h"
#include "shown_text.h"

int RunDetectionScript(const ToolArguments& arguments, ToolOutput& out) {
  DescriptionValues values;
  if (!ReadDescriptionValues(arguments, L"", values, out)) return ToolFailed;
  const std::wstring& output = arguments.outputFile;
  if (!output.empty() && SameFile(values.path, output)) {
    out.errors +=
        ErrorLine(arguments, output + WideOfAscii(": it is the description file itself; name "
                                                  "another file."));
    return ToolFailed;
  }
  // A file that Quillmore.exe refuses has no decision to put in a script; check's reason,
  // found without a look at the registry.
  if (values.verdict.refusal != DescriptionUsable) {
    const CheckFindings refused = FindInstalledProducts(values.path, values.upgradeCode,
                                                        values.requestedVersion, values.verdict);
    out.errors += ErrorLine(arguments, values.path + L": " + refused.problems.front());
    return DescriptionFileFaulty;
  }
  return WriteCommandText(arguments,
                          DetectionScriptText(values.upgradeCode, values.requestedVersion), out);
}
