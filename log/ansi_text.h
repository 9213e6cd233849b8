#pragma once
#include <string>

// The text in the ANSI code page, as the system converts it for its ANSI functions: a
// character the code page lacks becomes its default character. Run log lines are written in
// the ANSI code page, so readers of earlier logs see the same bytes.
std::string AnsiTextOf(const std::wstring& text);
