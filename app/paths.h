#pragma once
#include <string>

// Everything before the last backslash (never the trail byte of a double-byte character),
// or the empty text when there is none.
std::string DirectoryOf(const std::string& path);
