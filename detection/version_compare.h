#pragma once
#include <string>

// Where the first version stands relative to the second.
enum VersionOrder { Older = 0, Equal = 1, Newer = 2 };

// Orders two dotted versions of any length: the number of components first, then the
// components as signed 32-bit decimal numbers.
VersionOrder CompareVersions(const std::string& first, const std::string& second);

// The number of components CompareVersions sees in a version: when two versions differ in
// it, their order comes from it alone.
size_t VersionComponentCount(const std::string& version);
