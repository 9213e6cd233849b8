#pragma once
#include <string>

// The tool shows its text in UTF-16, as the console shows it, so that a path in any language
// reaches a console whole; redirected output is taken to the ANSI code page at the end. Texts
// of the tool's own are ASCII: they are composed narrow, with the ANSI values they hold, and
// widened once where they meet a wide text (a path) or the output.

// A text in the ANSI code page (the description file's values, the registry's names and
// data) as the tool shows it.
std::wstring ShownAnsiText(const std::string& text);

// An ASCII text of the tool's own (a message, a number, a GUID) as the tool shows it.
std::wstring WideOfAscii(const std::string& text);
std::wstring WideOfAscii(const char* text);

// The characters of a shown text: its UTF-16 units but the second of a surrogate pair.
size_t ShownWidth(const std::wstring& text);

// The text with each line feed made CR LF, the line end of everything the tool writes.
std::string WithCrLf(const std::string& text);
