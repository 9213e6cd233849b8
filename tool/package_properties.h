#pragma once
#include <string>

// The two properties of an installer package that its description file needs.
struct PackageProperties {
  bool hasUpgradeCode = false;
  bool hasProductVersion = false;
  std::wstring upgradeCode;
  std::wstring productVersion;
};

// Reads them from the package's Property table, the package opened read only. Empty text on
// success, else why the package could not be read.
std::string ReadPackageProperties(const std::wstring& path, PackageProperties& properties);
