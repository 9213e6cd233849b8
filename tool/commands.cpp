/*
 * Carries out the help, version, pack and unpack commands, and words the error lines that other
 * commands share. Each command appends its text to the ToolOutput it is given, results to `output`
 * and complaints to `errors`, and returns the exit code. Pack and unpack differ only in the check,
 * the conversion and the noun they hand to one common routine.
 */
#include "commands.h"

#include "exit_codes.h"
#include "guid.h"
#include "help_text.h"
#include "shown_text.h"

// For pack the line begins "QuillmoreTool pack: ", without a command name "QuillmoreTool: ". The
// line end is added here, the closing full stop is not: the caller's message brings it.
std::wstring ErrorLine(const ToolArguments& arguments, const std::wstring& message) {
  const std::wstring command =
      arguments.commandName.empty() ? L"" : L" " + WideOfAscii(arguments.commandName);
  return L"QuillmoreTool" + command + L": " + message + L"\r\n";
}

int RunHelp(const ToolArguments& arguments, ToolOutput& out) {
  // Without a usage error the help is itself the result, so it goes to `output` and counts as
  // success.
  if (arguments.usageError.empty()) {
    out.output += WideOfAscii(arguments.commandName.empty()
                                  ? ToolHelpText()
                                  : CommandHelpText(arguments.commandName));
    return ToolSucceeded;
  }
  if (arguments.usageError == NoCommandGiven)
    out.errors += ErrorLine(arguments, arguments.usageError) + WideOfAscii(ToolHelpText());
  else if (arguments.commandName.empty())
    // One line: a mistyped command needs no page of help in front of the next prompt.
    out.errors += ErrorLine(
        arguments,
        arguments.usageError + WideOfAscii("; QuillmoreTool.exe help lists the commands."));
  else
    out.errors += ErrorLine(arguments, arguments.usageError) +
                  WideOfAscii(CommandUsage(arguments.commandName) +
                              "More: QuillmoreTool.exe help " + arguments.commandName + "\r\n");
  return ToolUsageError;
}

int RunVersion(ToolOutput& out) {
  out.output += WideOfAscii(std::string("QuillmoreTool ") + QUILLMORE_VERSION + "\r\n");
  return ToolSucceeded;
}

namespace {

// pack and unpack: the operand, ASCII and sound as `problemOf` finds it, converted.
int RunConversion(const ToolArguments& arguments, ToolOutput& out, const wchar_t* operandKind,
                  std::string (*problemOf)(const std::string&),
                  std::string (*converted)(const std::string&)) {
  // The first problem found is kept, so `problemOf` judges only operands that passed the ASCII
  // check.
  std::string problem = NonAsciiProblem(arguments.operand);
  const std::string operand = AsciiOf(arguments.operand);
  if (problem.empty()) problem = problemOf(operand);
  if (!problem.empty()) {
    out.errors += ErrorLine(arguments, L"'" + arguments.operand + L"' is no " + operandKind +
                                           L": " + WideOfAscii(problem) + L".");
    return ToolFailed;
  }
  // Reached only with an operand that `problemOf` accepted, so `converted` needs no failure
  // result.
  out.output += WideOfAscii(converted(operand) + "\r\n");
  return ToolSucceeded;
}

}  // namespace

int RunPack(const ToolArguments& arguments, ToolOutput& out) {
  return RunConversion(arguments, out, L"GUID", GuidProblem, PackGuid);
}

int RunUnpack(const ToolArguments& arguments, ToolOutput& out) {
  return RunConversion(arguments, out, L"packed code", PackedCodeProblem, UnpackCode);
}
