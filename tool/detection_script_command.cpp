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
  if (!ReadDescriptionValues(arguments, "", values, out)) return ToolFailed;
  const std::string output = ShownText(arguments.outputFile);
  if (!arguments.outputFile.empty() && SameFile(values.path, arguments.outputFile)) {
    out.errors +=
        ErrorLine(arguments, output + ": it is the description file itself; name another file.");
    return ToolFailed;
  }
  // A file that Quillmore.exe refuses has no decision to put in a script.
  const std::vector<std::string> problems =
      DescriptionProblems(values.upgradeCode, values.requestedVersion);
  if (!problems.empty()) {
    out.errors += ErrorLine(arguments, values.shownPath + ": " + problems.front());
    return DescriptionFileFaulty;
  }
  const std::string script = DetectionScriptText(values.upgradeCode, values.requestedVersion);
  if (arguments.outputFile.empty()) {
    out.output += script;
    return ToolSucceeded;
  }
  const std::string problem = WriteOutputFile(arguments.outputFile, script, arguments.force);
  if (!problem.empty()) {
    out.errors += ErrorLine(arguments, output + ": " + problem + ".");
    return ToolFailed;
  }
  return ToolSucceeded;
}
