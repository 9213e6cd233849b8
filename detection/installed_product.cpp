#include "installed_product.h"

#include <cstring>

#include "../installer/decimal.h"
#include "../log/run_log.h"
#include "../platform/installer.h"
#include "version_compare.h"

namespace {

constexpr DWORD ValueNameBufferSize = 260;
constexpr DWORD ValueDataBufferSize = 260;
constexpr DWORD VersionBufferSize = 2000;

std::string InstallPropertiesKeyOf(const std::string& productCode) {
  return ProductsKeyPath + productCode + InstallPropertiesKeyName;
}

}  // namespace

std::string ReadDisplayVersion(std::string productCode) {
  HKEY productKey = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, InstallPropertiesKeyOf(productCode).c_str(), 0,
                    InstallerKeyAccess, &productKey) != ERROR_SUCCESS)
    return "";
  char version[VersionBufferSize];
  DWORD size = sizeof version;
  const LONG status = RegQueryValueExA(productKey, DisplayVersionValueName, nullptr, nullptr,
                                       reinterpret_cast<LPBYTE>(version), &size);
  RegCloseKey(productKey);
  if (status != ERROR_SUCCESS) {
    WriteLogLine(LogFilePath, "No version found in registry.");
    return "";
  }
  // The data need not end with a zero: never read past what was returned.
  const size_t returned = size < sizeof version ? size : sizeof version;
  std::string text(version, strnlen(version, returned));
  WriteLogLine(LogFilePath, "Found Registry - DisplayVersion: " + text);
  return text;
}

DetectionResult FindInstalledVersion(std::string upgradeCodeKey, std::string requestedVersion) {
  HKEY upgradeKey = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, upgradeCodeKey.c_str(), 0, InstallerKeyAccess,
                    &upgradeKey) != ERROR_SUCCESS) {
    WriteLogLine(LogFilePath, "Registry path not found: HKEY_CLASSES_ROOT\\" + upgradeCodeKey);
    WriteLogLine(LogFilePath, "I.e. no versions found on this computer.");
    return NoneOrOlder;
  }
  WriteLogLine(LogFilePath, "Registry path found: HKEY_CLASSES_ROOT\\" + upgradeCodeKey);

  bool requestedFound = false;
  char name[ValueNameBufferSize] = "";
  BYTE data[ValueDataBufferSize];
  for (DWORD index = 0;; ++index) {
    DWORD nameSize = ValueNameBufferSize;
    DWORD dataSize = ValueDataBufferSize;
    const LONG status =
        RegEnumValueA(upgradeKey, index, name, &nameSize, nullptr, nullptr, data, &dataSize);
    if (status == ERROR_NO_MORE_ITEMS) break;
    // Data too long for the buffer still gives the name; any other failure repeats for every
    // index (the key was deleted, say), so the walk would never end.
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) {
      WriteLogLine(LogFilePath, "Reading the values of the registry path failed with error " +
                                    DecimalText(static_cast<DWORD>(status)) +
                                    ", no further versions are looked for.");
      break;
    }
    // A name that did not fit may be left without its terminating zero.
    name[ValueNameBufferSize - 1] = '\0';
    const std::string productCode = name;
    WriteLogLine(LogFilePath, "Following value found: " + productCode);
    const std::string productKeyPath = InstallPropertiesKeyOf(productCode);
    WriteLogLine(LogFilePath, "Try to open Path: HKLM\\" + productKeyPath);
    HKEY productKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, productKeyPath.c_str(), 0, InstallerKeyAccess,
                      &productKey) != ERROR_SUCCESS)
      continue;
    WriteLogLine(LogFilePath, "Registry path opened: HKLM\\" + productKeyPath);
    RegCloseKey(productKey);
    const VersionOrder order = CompareVersions(ReadDisplayVersion(productCode), requestedVersion);
    if (order == Newer) {
      WriteLogLine(LogFilePath,
                   "Newer version found on this computer. Installation ist not required.");
      RegCloseKey(upgradeKey);
      return NewerFound;
    }
    if (order == Equal) requestedFound = true;
  }
  RegCloseKey(upgradeKey);
  if (requestedFound) {
    WriteLogLine(LogFilePath, "Requested version found on this computer.");
    return RequestedFound;
  }
  WriteLogLine(LogFilePath, "Only elder versions found on this computer.");
  return NoneOrOlder;
}
