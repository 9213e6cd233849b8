#pragma once
#include <string>
#include <vector>

enum class ToolCommand { Help, Version, Describe, Pack, Unpack, Check, DetectionScript };

// The tool's command line, taken apart.
struct ToolArguments {
  ToolCommand command = ToolCommand::Help;
  std::string commandName;  // as the help names it; for Help, the command asked about or empty
  std::wstring operand;     // the package, the GUID or packed code, the description file
  std::wstring outputFile;  // describe and detection-script -o
  bool force = false;       // describe and detection-script --force
  bool detect = false;      // check --detect
  std::wstring package;     // check and detection-script --package: compared with the file
  // check -- ARGUMENTS: Quillmore.exe's arguments, the text after -- in the tool's own command
  // line as written (InstallerArgumentsIn), for the command line's dry run.
  bool dryRun = false;
  std::wstring installerArguments;
  // What is wrong with the command line, or the empty text. Help with this set is the help
  // for a wrong command line.
  std::wstring usageError;
};

// The usage error of an empty command line, which gets the whole help.
inline constexpr wchar_t NoCommandGiven[] = L"no command given";

// The arguments after the program's own name. Command names are taken in any letter case.
ToolArguments ParseToolArguments(const std::vector<std::wstring>& arguments);

// The dry run's separator: what follows it is Quillmore.exe's command line, not the tool's.
inline constexpr wchar_t InstallerArgumentsFollow[] = L"--";

// The text after the first argument -- of the tool's own command line (as GetCommandLineW gives
// it), as written, without the blanks and tabs after --: what Quillmore.exe started with it
// would take as its arguments. False when the line holds no argument -- written as such.
bool InstallerArgumentsIn(const std::wstring& commandLine, std::wstring& arguments);

// Where the text has a character outside ASCII, or the empty text when it has none.
std::string NonAsciiProblem(const std::wstring& text);
// The text, every character of it in ASCII.
std::string AsciiOf(const std::wstring& text);
