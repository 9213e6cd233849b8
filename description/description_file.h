#pragma once
#include <string>
#include <vector>

// The first line of the file that holds `tag`, as text mode reads it in pieces of at most
// 255 bytes, or the empty text. A file that begins with a UTF-16 byte order mark (little- or
// big-endian) is read as the same text in the ANSI code page. Ends the process with exit code
// 1 when the file cannot be opened.
std::string ReadTaggedLine(const std::wstring& path, const std::string& tag);

// For every piece (as ReadTaggedLine reads them) that holds `tag`, in order, the line of the
// file it belongs to, counted from 1: a line longer than 255 bytes may count more than once.
// Ends the process with exit code 1 when the file cannot be opened.
std::vector<unsigned long> LinesHoldingTag(const std::wstring& path, const std::string& tag);

// The text between the first ">" and the last "<" of the line, or the empty text.
std::string ExtractTagValue(const std::string& line);
