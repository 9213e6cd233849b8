#pragma once
#include <string>

// Where the first version stands relative to the second.
enum VersionOrder { Older = 0, Equal = 1, Newer = 2 };

// Orders two dotted versions of any length: the components both have, in order, as signed
// 32-bit decimal numbers; only when those are all equal, the number of components (fewer is
// older).
VersionOrder CompareVersions(const std::string& first, const std::string& second);

// The number of components CompareVersions sees in a version.
size_t VersionComponentCount(const std::string& version);

// The two versions' order comes from their number of components: they differ in it, and the
// components both have are equal.
bool OrderedByComponentCount(const std::string& first, const std::string& second);

// The version as CompareVersions reads it: each component's number, joined by dots ("v3.0.0"
// reads as 0.0.0, "2.1-beta" as 2.1).
std::string VersionAsCompared(const std::string& version);
