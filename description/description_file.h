#pragma once
#include <string>

// The first line of the file that holds `tag`, as text mode reads it in pieces of at most
// 255 bytes, or the empty text. A file that begins with a UTF-16 byte order mark (little- or
// big-endian) is read as the same text in the ANSI code page. Ends the process with exit code
// 1 when the file cannot be opened.
std::string ReadTaggedLine(const std::wstring& path, const std::string& tag);

// The text between the first ">" and the last "<" of the line, or the empty text.
std::string ExtractTagValue(const std::string& line);
