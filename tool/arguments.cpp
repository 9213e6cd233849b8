/*
 * Takes the tool's command line apart into a ToolArguments. ParseToolArguments settles the
 * version, help and unknown-command cases itself and leaves the options and operands of the other
 * commands to ParseRest. Errors are not thrown but left as text in usageError, where the first one
 * found stands. For a dry run the parser sets just a flag; the installer's arguments come from
 * InstallerArgumentsIn, which works on the raw command line because splitting has already lost the
 * quoting.
 */
#include "arguments.h"

#include "../app/command_line.h"
#include "../text/decimal.h"
#include "shown_text.h"

namespace {

struct CommandName {
  const char* name;
  ToolCommand command;
};
// Names are in lower case, as Find lowers the argument before comparing. Version is absent because
// it is asked for by the option --version.
constexpr CommandName Commands[] = {{"describe", ToolCommand::Describe},
                                    {"pack", ToolCommand::Pack},
                                    {"unpack", ToolCommand::Unpack},
                                    {"check", ToolCommand::Check},
                                    {"detection-script", ToolCommand::DetectionScript},
                                    {"help", ToolCommand::Help}};

bool IsHelpOption(const std::wstring& argument) {
  return argument == L"--help" || argument == L"-h" || argument == L"/?";
}

// A lone "-" is no option and so becomes an operand.
bool IsOption(const std::wstring& argument) { return argument.size() > 1 && argument[0] == L'-'; }

// A message that ends with the argument, quoted.
std::wstring Quoted(const char* message, const std::wstring& argument) {
  return WideOfAscii(message) + L"'" + argument + L"'";
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Windows programs take their commands in any letter case.
const CommandName* Find(const std::wstring& argument) {
  // This must come before AsciiOf, which keeps just the low byte of a character: U+0170 would turn
  // into 'p', and a word starting with it could pass for "pack".
  if (!NonAsciiProblem(argument).empty()) return nullptr;
  std::string name = AsciiOf(argument);
  for (char& c : name) c = Lower(c);
  for (const CommandName& command : Commands)
    if (name == command.name) return &command;
  return nullptr;
}

// The value after an option that takes one, given once; else the usage error `twice` or
// `missing`.
void TakeValue(const std::vector<std::wstring>& arguments, size_t& at, const char* twice,
               const char* missing, bool& given, std::wstring& value, std::wstring& usageError) {
  // The value is taken as it stands, even if it looks like an option: after "-o --force" the
  // output file is named --force and nothing is forced. Moving `at` on keeps the caller's loop
  // from reading the value again.
  if (given)
    usageError = WideOfAscii(twice);
  else if (at + 1 == arguments.size())
    usageError = WideOfAscii(missing);
  else
    value = arguments[++at];
  given = true;
}

// The options and operands after the command's name.
void ParseRest(const std::vector<std::wstring>& arguments, ToolArguments& parsed) {
  std::vector<std::wstring> operands;
  bool outputGiven = false;
  // Kept apart from the package text, so that --package with an empty value still counts as given.
  bool packageGiven = false;
  // The loop ends at the first usage error, so a later one cannot replace it.
  for (size_t at = 1; at < arguments.size() && parsed.usageError.empty(); ++at) {
    const std::wstring& argument = arguments[at];
    // Which options exist depends on the command; one that belongs to another command falls
    // through to "unknown option", as -o does after check.
    const bool writes = parsed.command == ToolCommand::Describe ||
                        parsed.command == ToolCommand::DetectionScript;
    const bool checks =
        parsed.command == ToolCommand::Check || parsed.command == ToolCommand::DetectionScript;
    if (writes && argument == L"-o") {
      TakeValue(arguments, at, "-o is given twice", "-o needs the file to write", outputGiven,
                parsed.outputFile, parsed.usageError);
    } else if (checks && argument == L"--package") {
      TakeValue(arguments, at, "--package is given twice", "--package needs the package to read",
                packageGiven, parsed.package, parsed.usageError);
    } else if (writes && argument == L"--force") {
      parsed.force = true;
    } else if (parsed.command == ToolCommand::Check && argument == L"--detect") {
      parsed.detect = true;
    } else if (parsed.command == ToolCommand::Check && argument == InstallerArgumentsFollow) {
      // The rest is Quillmore.exe's, read from the command line as written.
      parsed.dryRun = true;
      // Nothing after the separator may be judged as the tool's own option or operand.
      break;
    } else if (IsOption(argument)) {
      parsed.usageError = Quoted("unknown option ", argument);
    } else {
      operands.push_back(argument);
    }
  }
  if (!parsed.usageError.empty()) return;
  // The description file: by default the one beside the tool.
  const bool operandOptional =
      parsed.command == ToolCommand::Check || parsed.command == ToolCommand::DetectionScript;
  // These checks need the whole line read, as the options may come in any order. The first that
  // applies gives the message, and the operand is stored only when none does.
  if (operands.size() > 1)
    parsed.usageError = Quoted("one argument too many: ", operands[1]);
  else if (operands.empty() && !operandOptional)
    parsed.usageError = WideOfAscii(parsed.command == ToolCommand::Describe
                                        ? "the package is missing"
                                    : parsed.command == ToolCommand::Pack
                                        ? "the GUID is missing"
                                        : "the packed code is missing");
  else if (parsed.force && parsed.outputFile.empty())
    parsed.usageError = WideOfAscii("--force is only for -o FILE");
  else if (parsed.detect && parsed.dryRun)
    parsed.usageError = WideOfAscii("--detect answers for the description file alone, not with --");
  else if (parsed.detect && packageGiven)
    parsed.usageError =
        WideOfAscii("--detect answers for the description file alone, not with --package");
  else if (!operands.empty())
    parsed.operand = operands[0];
}

}  // namespace

ToolArguments ParseToolArguments(const std::vector<std::wstring>& arguments) {
  ToolArguments parsed;
  if (arguments.empty()) {
    // The command keeps its default, Help, so an error found before a command is known leads to
    // the help.
    parsed.usageError = NoCommandGiven;
    return parsed;
  }
  if (arguments[0] == L"--version") {
    parsed.command = ToolCommand::Version;
    if (arguments.size() > 1) parsed.usageError = Quoted("one argument too many: ", arguments[1]);
    return parsed;
  }
  if (IsHelpOption(arguments[0])) {
    if (arguments.size() > 1) parsed.usageError = Quoted("one argument too many: ", arguments[1]);
    return parsed;
  }
  const CommandName* command = Find(arguments[0]);
  if (command == nullptr) {
    parsed.usageError = Quoted("unknown command ", arguments[0]);
    return parsed;
  }
  // Set before the rest is parsed, so that a usage error found later still comes with the command
  // it belongs to.
  parsed.commandName = command->name;
  parsed.command = command->command;
  // A help option after -- is the installer's.
  for (size_t at = 1; at < arguments.size() && arguments[at] != InstallerArgumentsFollow; ++at) {
    // This scan runs before ParseRest, so help wins over errors and even over an option's value:
    // "describe -o -h" asks for help on describe.
    if (IsHelpOption(arguments[at])) {
      // Help about this command, whatever else the line holds.
      parsed.command = ToolCommand::Help;
      return parsed;
    }
  }
  // From here on Help can only mean the command "help" itself.
  if (parsed.command != ToolCommand::Help) {
    ParseRest(arguments, parsed);
    return parsed;
  }
  // Clears "help", since for this command the name stands for the topic asked about; "help PACK"
  // sets it to "pack".
  parsed.commandName.clear();
  if (arguments.size() > 2) {
    parsed.usageError = Quoted("one argument too many: ", arguments[2]);
  } else if (arguments.size() == 2) {
    const CommandName* topic = Find(arguments[1]);
    if (topic == nullptr)
      parsed.usageError = Quoted("unknown command ", arguments[1]);
    else
      parsed.commandName = topic->name;
  }
  return parsed;
}

bool InstallerArgumentsIn(const std::wstring& commandLine, std::wstring& arguments) {
  // Split as Quillmore.exe splits its own line, so the rest is what it would get.
  const std::wstring toolArguments = ArgumentsAfterProgram(commandLine);
  std::wstring argument;
  // `start` holds the end of the previous argument, so after the blanks are skipped, `start` to
  // `at` is the current argument as written. That raw text is compared, not `argument`, so a "--"
  // in quotes does not match.
  for (size_t at = 0, start = 0; NextArgument(toolArguments, at, argument); start = at) {
    while (toolArguments[start] == L' ' || toolArguments[start] == L'\t') ++start;
    if (toolArguments.compare(start, at - start, InstallerArgumentsFollow) != 0) continue;
    // The remaining text begins with "--", which stands here where a program's name would;
    // dropping it as one leaves what the installer would take as its arguments.
    arguments = ArgumentsAfterProgram(toolArguments.substr(start));
    return true;
  }
  return false;
}

std::string NonAsciiProblem(const std::wstring& text) {
  // The cast to unsigned matters where wchar_t is signed: a negative value would otherwise pass as
  // below 0x80. The reported position counts from 1.
  for (size_t at = 0; at < text.size(); ++at)
    if (static_cast<unsigned long>(text[at]) >= 0x80)
      return "it has a character outside ASCII at character " + DecimalText(at + 1);
  return "";
}

std::string AsciiOf(const std::wstring& text) {
  std::string result;
  // Narrowing loses the upper bits, so the text must have passed NonAsciiProblem before.
  for (wchar_t c : text) result += static_cast<char>(c);
  return result;
}
