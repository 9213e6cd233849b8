#pragma once
#include <string>

// GUIDs and the packed form under which the Windows Installer names its registry keys: the
// first three groups of the GUID reversed digit by digit, then the last eight bytes with the
// two digits of each swapped. {C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B} packs to
// 1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0.

// What is wrong with the text as a GUID (8-4-4-4-12 hexadecimal digits with dashes, in braces
// or without, either case), or the empty text when nothing is.
std::string GuidProblem(const std::string& text);

// What is wrong with the text as a packed code (32 hexadecimal digits, either case), or the
// empty text when nothing is.
std::string PackedCodeProblem(const std::string& text);

// The packed form of a GUID that has no problem: 32 upper-case hexadecimal digits.
std::string PackGuid(const std::string& guid);

// The GUID of a packed code that has no problem: in braces, upper case.
std::string UnpackCode(const std::string& packed);

// A character of a message: itself when printable, else its code as "0xNN".
std::string Shown(char c);
