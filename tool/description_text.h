#pragma once
#include <string>

// What is wrong with a version for the description file (one to four dotted decimal numbers,
// each one that the program compares as a number, like 2.1.0), or the empty text when nothing
// is.
std::string VersionProblem(const std::string& version);

// A fourth field: the Windows Installer ignores it when it orders versions, the program
// does not.
bool HasFourthField(const std::string& version);

// The whole description file for the packed upgrade code and the version: each element on
// a line of its own, CR LF line ends.
std::string DescriptionFileText(const std::string& packedUpgradeCode, const std::string& version);
