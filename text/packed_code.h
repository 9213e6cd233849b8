#pragma once
// GUIDs and the packed form under which the Windows Installer names its registry keys: the
// first three groups of the GUID reversed digit by digit, then the last eight bytes with the
// two digits of each swapped. {C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B} packs to
// 1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0. Shared by both programs.
#include <string>

bool IsHexDigit(char c);

// Exactly 32 hexadecimal digits, either case, nothing else.
bool IsPackedCode(const std::string& text);

// 8-4-4-4-12 hexadecimal digits with dashes, in braces or without, either case.
bool IsGuid(const std::string& text);

// The packed form of a GUID (IsGuid): 32 upper-case hexadecimal digits.
std::string PackGuid(const std::string& guid);

// The GUID of a packed code (IsPackedCode): in braces, upper case.
std::string UnpackCode(const std::string& packed);
