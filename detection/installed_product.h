#pragma once
#include <string>

enum DetectionResult { NoneOrOlder = 0, RequestedFound = 1, NewerFound = 2 };

// Walks the products installed under the upgrade code's key and orders each one's version
// against the requested one, logging every step.
DetectionResult FindInstalledVersion(std::string upgradeCodeKey, std::string requestedVersion);

// The product's "DisplayVersion" for the machine, or the empty text.
std::string ReadDisplayVersion(std::string productCode);
