#include "commands.h"

#include "../log/ansi_text.h"

#include "exit_codes.h"
#include "guid.h"
#include "help_text.h"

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
  out.errors += ErrorLine(arguments, arguments.usageError);
  if (arguments.commandName.empty())
    out.errors += ToolHelpText();
  else
    out.errors += CommandUsage(arguments.commandName) + "More: QuillmoreTool.exe help " +
                  arguments.commandName + "\r\n";
  return ToolUsageError;
}

int RunPack(const ToolArguments& arguments, ToolOutput& out) {
  std::string problem = NonAsciiProblem(arguments.operand);
  const std::string guid = AsciiOf(arguments.operand);
  if (problem.empty()) problem = GuidProblem(guid);
  if (!problem.empty()) {
    out.errors += ErrorLine(arguments,
                            "'" + AnsiTextOf(arguments.operand) + "' is no GUID: " + problem + ".");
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
        arguments, "'" + AnsiTextOf(arguments.operand) + "' is no packed code: " + problem + ".");
    return ToolFailed;
  }
  out.output += UnpackCode(packed) + "\r\n";
  return ToolSucceeded;
}
