#pragma once
#include <string>

// The properties of an installer package that the tool needs: for its description file, and
// for the commands that install and uninstall it.
struct PackageProperties {
  bool hasUpgradeCode = false;
  bool hasProductVersion = false;
  bool hasProductCode = false;
  std::wstring upgradeCode;
  std::wstring productVersion;
  std::wstring productCode;
};

// Reads them from the package's Property table, the package opened read only (Windows only).
// Empty text on success, else why the package could not be read.
std::string ReadPackageProperties(const std::wstring& path, PackageProperties& properties);

// ReadPackageProperties, or a reader of the same kind for the tests of the native build,
// which has no packages to read.
using PackageReader = std::string (*)(const std::wstring& path, PackageProperties& properties);
