#pragma once
#include <string>

#include "commands.h"

// The file a command writes with -o (Windows only). A new file, or with `force` one written
// beside the old and put in its place only once it is whole, so a failed write leaves the
// old file as it was. Why it could not be written, or the empty text.
std::string WriteOutputFile(const std::wstring& path, const std::string& text, bool force);

// The text a command made: on standard output, or with -o in that file (WriteOutputFile).
// The tool's exit code.
int WriteCommandText(const ToolArguments& arguments, const std::string& text, ToolOutput& out);

// Both paths name one existing file, however they are spelt.
bool SameFile(const std::wstring& first, const std::wstring& second);
