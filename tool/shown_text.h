#pragma once
#include <string>

// The tool composes what it shows in UTF-8, so that a path in any language reaches a console
// whole; redirected output is taken to the ANSI code page at the end, as before. Unpaired
// surrogates are kept as they are (three bytes each), so the two steps lose nothing.

// A UTF-16 text (a path, an argument, a package's property) as the tool shows it.
std::string ShownText(const std::wstring& text);

// A text in the ANSI code page (the description file's values, the registry's names and
// data) as the tool shows it.
std::string ShownAnsiText(const std::string& text);

// The UTF-16 form of a text the tool shows.
std::wstring WideOfShownText(const std::string& text);

// The text with each line feed made CR LF, the line end of everything the tool writes.
std::string WithCrLf(const std::string& text);
