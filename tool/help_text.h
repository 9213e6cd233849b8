#pragma once
#include <string>

// The tool's whole help: what each command does and the exit codes. CR LF line ends.
std::string ToolHelpText();

// One command's help, or the empty text when there is no such command.
std::string CommandHelpText(const std::string& command);

// The usage lines of a command, for a message about a wrong command line.
std::string CommandUsage(const std::string& command);
