/*
 * Holds the tool's help as a table of texts and puts it together in three sizes: the whole help,
 * one command's help, and a command's usage lines alone. The two functions that take a command
 * name look up its row through Find and return the empty text when there is none; the whole help
 * walks the rows in table order instead. The literals end their lines with a bare \n, and WithCrLf
 * is the last step on each finished text, so new text follows the same form. Nothing here writes
 * output or keeps state between calls.
 */
#include "help_text.h"

#include "shown_text.h"

namespace {

// One row of the help. The fields point to string literals, so a row owns nothing and stays valid
// for the whole run. A new row is found by Find and shown in the whole help without another change
// here, at the place it has in the table.
struct CommandHelp {
  // Compared exactly, letter case and dashes included: "--version" finds its row, "version" finds
  // none.
  const char* name;
  // One or more command lines, each ended by \n, the last one too: UsageLines knows the last line
  // by the zero after its \n, and the text put behind it relies on starting a new line. Only \n
  // counts as a line end, so the two literals of detection-script make one line.
  const char* usage;
  // Ends with \n as well, so the single "\n" added behind it makes a blank line rather than just
  // ending the last line.
  const char* description;
};

// Line ends are written as CR LF by the tool itself, as the program does for its run log.
const CommandHelp Commands[] = {
    {"describe", "QuillmoreTool.exe describe PACKAGE.msi [-o FILE] [--force]\n",
     "  Reads UpgradeCode and ProductVersion from the package's Property table (the package\n"
     "  opened read only) and writes the description file that Quillmore.exe reads: the\n"
     "  upgrade code packed, the version as the package states it. Without -o it goes to\n"
     "  standard output; -o FILE writes FILE, and an existing FILE is only overwritten with\n"
     "  --force. With -o it also prints the package's product code and the commands that\n"
     "  install and uninstall it through Quillmore.exe, in the package's folder. A version\n"
     "  with a fourth field gets a warning: the Windows Installer ignores that field when it\n"
     "  compares versions, Quillmore.exe does not; so does a version installed here with\n"
     "  another number of fields.\n"},
    {"pack", "QuillmoreTool.exe pack GUID\n",
     "  Prints the packed form of the GUID (in braces or without, either case): the 32\n"
     "  hexadecimal digits under which the Windows Installer keeps it in the registry.\n"},
    {"unpack", "QuillmoreTool.exe unpack PACKED\n",
     "  Prints the GUID of a packed code (32 hexadecimal digits), in braces, upper case.\n"},
    {"check",
     "QuillmoreTool.exe check [DESCRIPTION-FILE] [--package PACKAGE]\n"
     "QuillmoreTool.exe check [DESCRIPTION-FILE] [--package PACKAGE] -- ARGUMENTS\n"
     "QuillmoreTool.exe check --detect [DESCRIPTION-FILE]\n",
     "  Reads the description file (default: Quillmore.xml beside this tool) as Quillmore.exe\n"
     "  does, looks up the installed products of its upgrade code as Quillmore.exe does (the\n"
     "  64-bit registry view, read only) and prints the upgrade code and the requested version\n"
     "  (without the blanks around them), one row per product found and the decision\n"
     "  Quillmore.exe would take. It names the reason when Quillmore.exe refuses the file (a\n"
     "  tag across the split of a line longer than 255 bytes, on no line, or on several lines\n"
     "  with different values; an upgrade code that is not 32 hexadecimal digits or is a GUID;\n"
     "  a version that is not one to four dotted numbers of at most 2147483647), and when the\n"
     "  upgrade code is a GUID with only its dashes removed (exit code 3); where the file's\n"
     "  layout is the cause, it says how to mend it. It marks an installed version that is\n"
     "  not plain numbers with the version Quillmore.exe reads in it, and says when the\n"
     "  decision rests on the number of fields of the versions rather than on their numbers.\n"
     "  It changes nothing and writes no run log.\n"
     "  --package PACKAGE: reads the package's UpgradeCode, ProductVersion and ProductCode\n"
     "  and shows them on a line \"Package:\"; a Problem line (exit code 3) where the packed\n"
     "  upgrade code or the version (by Quillmore.exe's order) is not the file's, or where\n"
     "  the package cannot be read. Without it, check -- ARGUMENTS reads the package that the\n"
     "  installation names (after /i or /package) when it is on this machine, a relative path\n"
     "  taken from the current folder as msiexec takes it; one that is not here is not\n"
     "  compared, and that is no problem.\n"
     "  -- ARGUMENTS: everything after -- is read as Quillmore.exe reads its own arguments,\n"
     "  exactly as written (quotes, blanks and tabs kept). Before the report, check prints the\n"
     "  command line, what msiexec receives, whether the installation is checked or which\n"
     "  rule lets it through unchecked, and where the run log goes (the log switch's folder,\n"
     "  else TEMP). A line that is not checked gets the decision \"start msiexec without a\n"
     "  version check\". Warning lines, which leave the exit code as it is, name a run log\n"
     "  folder missing here (and the file the run would write to instead), a log switch\n"
     "  followed by a name beginning with / or - (msiexec takes it as the log's file name, not\n"
     "  as an option), and an empty line (msiexec shows its help window and waits). In\n"
     "  PowerShell, write '--': it keeps a bare -- to itself. For example:\n"
     "    QuillmoreTool.exe check -- /i product.msi ADDLOCAL=ALL REMOVE=Docs /qn\n"
     "      Installation:      checked\n"
     "    QuillmoreTool.exe check -- /i product.msi REMOVE=ALL /qn\n"
     "      Installation:      not checked: REMOVE=ALL removes the product\n"
     "  --detect answers a detection rule: one line naming the product and version found when\n"
     "  the requested version or a newer one is installed, nothing when not (exit code 0 for\n"
     "  both), and nothing on standard error when it decides; when it cannot decide, the\n"
     "  reason on one line of standard error, nothing on standard output, and exit code 1.\n"},
    {"detection-script",
     "QuillmoreTool.exe detection-script [DESCRIPTION-FILE] [--package PACKAGE] [-o FILE] "
     "[--force]\n",
     "  Writes a PowerShell detection script for Intune or Configuration Manager from the\n"
     "  description file (default: Quillmore.xml beside this tool): run on a machine, it\n"
     "  decides as Quillmore.exe and check --detect decide there, and needs neither the tool\n"
     "  nor the description file. The requested version or a newer one installed: one line\n"
     "  on standard output; not installed: no output; both with exit code 0. When it cannot\n"
     "  read the registry as Quillmore.exe reads it (a read error, a value it cannot map to\n"
     "  the ANSI code page, a 32-bit PowerShell in ConstrainedLanguage mode): one line\n"
     "  \"cannot decide: ...\" on standard error, no output, exit code 1. Runs in FullLanguage\n"
     "  and ConstrainedLanguage mode; needs Windows PowerShell 5.1 or later.\n"
     "  Without -o it goes to standard output; -o and --force as for describe. Where check\n"
     "  ends with 3 (a description file that Quillmore.exe refuses, an upgrade code that is a\n"
     "  GUID with only its dashes removed; with --package, a package that is not the file's\n"
     "  or cannot be read), no script is written: check's Problem lines go to standard error,\n"
     "  and the exit code is 3.\n"},
    {"help", "QuillmoreTool.exe help [COMMAND]\nQuillmoreTool.exe COMMAND --help\n",
     "  Describes every command, or the one named. Command names may be in any letter case.\n"},
    {"--version", "QuillmoreTool.exe --version\n", "  Prints the tool's version.\n"},
};

// Closes the whole help and each command's help, but is not part of CommandUsage. The numbers are
// plain text that the compiler does not compare with the constants the commands return, so a
// changed or added exit code must be carried over here by hand.
constexpr char ExitCodes[] =
    "Exit codes:\n"
    "  0  done (check --detect: decided, installed or not)\n"
    "  1  failed: a file missing, unreadable or no installer package, a value malformed, the\n"
    "     output file exists; check --detect cannot decide\n"
    "  2  wrong command line: an unknown command or option, an argument missing or too many\n"
    "  3  check, detection-script: Quillmore.exe refuses the description file, or its\n"
    "     upgrade code is a GUID with only its dashes removed, so no product is found; the\n"
    "     package is not the file's, or cannot be read\n"
    "  4  internal error: the tool could not go on (out of memory, say)\n";

// "Usage: " before the first line of a command's usage, its width of blanks before the others.
std::string UsageLines(const char* usage) {
  // Seven characters, as many as the blanks added below; change one with the other, or the
  // commands no longer start in one column.
  std::string text = "Usage: ";
  for (const char* at = usage; *at != '\0'; ++at) {
    text += *at;
    // Blanks go in only when another line follows. The usage of pack has its closing zero right
    // after the \n and gets none; check has three lines and gets them twice. Reading at[1] stays
    // inside the literal, because *at is not the closing zero here.
    if (*at == '\n' && at[1] != '\0') text += "       ";
  }
  return text;
}

// Returns a pointer into the static table, which the caller may keep and must not free. The
// comparison does not fold case, so a name typed as "Describe" must be brought to the table's
// spelling before it gets here.
const CommandHelp* Find(const std::string& command) {
  for (const CommandHelp& help : Commands)
    if (command == help.name) return &help;
  // The empty name ends here too, as no row has one. Both callers test for null before they read a
  // field.
  return nullptr;
}

}  // namespace

// The usages go in as the table has them, without the "Usage: " of UsageLines, because here each
// one serves as the heading over its indented description.
std::string ToolHelpText() {
  std::string text =
      "QuillmoreTool.exe writes the description file of Quillmore.exe from an installer\n"
      "package and shows what Quillmore.exe will decide on this machine.\n\n";
  // The usage becomes a std::string first, since two character pointers cannot be added. The "\n"
  // leaves a blank line between commands and before the exit codes.
  for (const CommandHelp& help : Commands)
    text += std::string(help.usage) + help.description + "\n";
  // The exit codes are joined on before the conversion; added after it, their lines would keep the
  // bare \n.
  return WithCrLf(text + ExitCodes);
}

// Three blocks with a blank line between them. For pack: "Usage: QuillmoreTool.exe pack GUID", the
// two lines of its description, the exit codes.
std::string CommandHelpText(const std::string& command) {
  const CommandHelp* help = Find(command);
  // Leaves before the exit codes are added, so an unknown name gives a wholly empty text that a
  // caller can test for.
  if (help == nullptr) return "";
  return WithCrLf(UsageLines(help->usage) + "\n" + help->description + "\n" + ExitCodes);
}

// The same block that opens CommandHelpText, ending with its last line end and no blank line. An
// unknown name gives the empty text, so a caller can append the result without a test.
std::string CommandUsage(const std::string& command) {
  const CommandHelp* help = Find(command);
  return help == nullptr ? "" : WithCrLf(UsageLines(help->usage));
}
