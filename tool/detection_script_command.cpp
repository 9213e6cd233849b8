// detection-script: the description file's decision as a script for a deployment system's
// detection rule.
#include "commands.h"
#include "detection_script.h"
#include "exit_codes.h"
#include "output_file.h"
#include "shown_text.h"

// Reads and checks the description file, then writes the detection script made from its two
// values. A faulty description yields no script, only the exit code and messages of
// ReadScriptValues.
int RunDetectionScript(const ToolArguments& arguments, ToolOutput& out) {
  DescriptionValues values;
  const int checked = ReadScriptValues(arguments, ReadPackageProperties, values, out);
  if (checked != ToolSucceeded) return checked;
  const std::wstring& output = arguments.outputFile;
  // Compared before anything is written, since the script would otherwise replace its own source.
  if (!output.empty() && SameFile(values.path, output)) {
    out.errors +=
        ErrorLine(arguments, output + WideOfAscii(": it is the description file itself; name "
                                                  "another file."));
    return ToolFailed;
  }
  return WriteCommandText(arguments,
                          DetectionScriptText(values.upgradeCode, values.requestedVersion), out);
}
