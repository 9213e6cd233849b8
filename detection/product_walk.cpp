#include "product_walk.h"

#include <cstring>

#include "../platform/installer.h"

namespace {

constexpr DWORD ValueNameBufferSize = 260;
constexpr DWORD ValueDataBufferSize = 260;
constexpr DWORD VersionBufferSize = 2000;

std::string InstallPropertiesKeyOf(const std::string& productCode) {
  return ProductsKeyPath + productCode + InstallPropertiesKeyName;
}

// The product's DisplayVersion from its open key; the registry's code.
LONG ReadDisplayVersion(HKEY productKey, std::string& version) {
  char buffer[VersionBufferSize];
  DWORD size = sizeof buffer;
  const LONG status = RegQueryValueExA(productKey, DisplayVersionValueName, nullptr, nullptr,
                                       reinterpret_cast<LPBYTE>(buffer), &size);
  if (status != ERROR_SUCCESS) return status;
  // The data need not end with a zero: never read past what was returned.
  const size_t returned = size < sizeof buffer ? size : sizeof buffer;
  version.assign(buffer, strnlen(buffer, returned));
  return ERROR_SUCCESS;
}

DetectionResult Concluded(DetectionResult result, WalkReader reader, void* context) {
  reader(walk::Concluded{result}, context);
  return result;
}

}  // namespace

DetectionResult WalkInstalledProducts(const std::string& upgradeCodeKey,
                                      const std::string& requestedVersion, WalkReader reader,
                                      void* context) {
  HKEY upgradeKey = nullptr;
  // Without an upgrade code the path names the parent of every upgrade code's key, which
  // holds no product codes: nothing is installed under an empty code.
  const LONG opened = upgradeCodeKey == UpgradeCodesKeyPrefix
                          ? ERROR_FILE_NOT_FOUND
                          : RegOpenKeyExA(HKEY_CLASSES_ROOT, upgradeCodeKey.c_str(), 0,
                                          InstallerKeyAccess, &upgradeKey);
  if (opened != ERROR_SUCCESS) {
    reader(walk::UpgradeKeyMissing{upgradeCodeKey, opened}, context);
    return NoneOrOlder;
  }
  reader(walk::UpgradeKeyOpened{upgradeCodeKey}, context);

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
      reader(walk::EnumerationFailed{upgradeCodeKey, status}, context);
      break;
    }
    // A name that did not fit may be left without its terminating zero.
    name[ValueNameBufferSize - 1] = '\0';
    const std::string productCode = name;
    const std::string keyPath = InstallPropertiesKeyOf(productCode);
    reader(walk::ProductFound{productCode, keyPath}, context);

    // One open serves both the product's count and its version.
    HKEY productKey = nullptr;
    LONG error =
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, InstallerKeyAccess, &productKey);
    if (error != ERROR_SUCCESS) {
      reader(walk::ProductKeyMissing{productCode, keyPath, error}, context);
      continue;
    }
    reader(walk::ProductKeyOpened{productCode, keyPath}, context);
    std::string version;
    error = ReadDisplayVersion(productKey, version);
    RegCloseKey(productKey);
    // A version that cannot be read is ordered as the empty text.
    const VersionOrder order = CompareVersions(version, requestedVersion);
    if (error == ERROR_SUCCESS)
      reader(walk::VersionRead{productCode, keyPath, version, order}, context);
    else
      reader(walk::VersionMissing{productCode, keyPath, error, order}, context);

    if (order == Newer) {
      RegCloseKey(upgradeKey);
      return Concluded(NewerFound, reader, context);
    }
    if (order == Equal) requestedFound = true;
  }
  RegCloseKey(upgradeKey);
  return Concluded(requestedFound ? RequestedFound : NoneOrOlder, reader, context);
}
