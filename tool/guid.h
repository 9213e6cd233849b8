#pragma once
#include <string>

#include "../text/packed_code.h"

// What the tool says about GUIDs and packed codes (packed_code.h).

// What is wrong with the text as a GUID (8-4-4-4-12 hexadecimal digits with dashes, in braces
// or without, either case), or the empty text when nothing is.
std::string GuidProblem(const std::string& text);

// What is wrong with the text as a packed code (32 hexadecimal digits, either case), or the
// empty text when nothing is.
std::string PackedCodeProblem(const std::string& text);

// A character of a message: itself when printable, else its code as "0xNN".
std::string Shown(char c);
