#include "commands.h"

#include "exit_codes.h"
#include "guid.h"
#include "help_text.h"
#include "shown_text.h"

std::string ErrorLine(const ToolArguments& arguments, const std::string& message) {
  const std::string command = arguments.commandName.empty() ? "" : " " + arguments.commandName;
  return "QuillmoreTool" + command + ": " + message + "\r\n";
}

int RunHelp(const ToolArguments& arguments, ToolOutput& out) {
  if (arguments.usageError.empty()) {
    out.output += arguments.commandName.empty() ? ToolHelpText()
                                                : CommandHelpText(arguments.commandName);
    return ToolSucceeded;
  }
  if (arguments.usageError == NoCommandGiven)
    out.errors += ErrorLine(arguments, arguments.usageError) + ToolHelpText();
  else if (arguments.commandName.empty())
    // One line: a mistyped command needs no page of help in front of the next prompt.
    out.errors += ErrorLine(arguments,
                            arguments.usageError + "; QuillmoreTool.exe help lists the commands.");
  else
    out.errors += ErrorLine(arguments, arguments.usageError) +
                  CommandUsage(arguments.commandName) + "More: QuillmoreTool.exe help " +
                  arguments.commandName + "\r\n";
  return ToolUsageError;
}

int RunVersion(ToolOutput& out) {
  out.output += "QuillmoreTool " QUILLMORE_VERSION "\r\n";
  return ToolSucceeded;
}

int RunPack(const ToolArguments& arguments, ToolOutput& out) {
  std::string problem = NonAsciiProblem(arguments.operand);
  const std::string guid = AsciiOf(arguments.operand);
  if (problem.empty()) problem = GuidProblem(guid);
  if (!problem.empty()) {
    out.errors += ErrorLine(arguments,
                            "'" + ShownText(arguments.operand) + "' is no GUID: " + problem + ".");
    return ToolFailed;
  }
  out.output += PackGuid(guid) + "\r\n";
  return ToolSucceeded;
}

int RunUnpack(const ToolArguments& arguments, ToolOutput& out) {
  std::string problem = NonAsciiProblem(arguments.operand);
  const std::string packed = AsciiOf(arguments.operand);
  if (problem.empty()) problem = PackedCodeProblem(packed);
  if (!problem.empty()) {
    out.errors += ErrorLine(
        arguments, "'" + ShownText(arguments.operand) + "' is no packed code: " + problem + ".");
    return ToolFailed;
  }
  out.output += UnpackCode(packed) + "\r\n";
  return ToolSucceeded;
}
