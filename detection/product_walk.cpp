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

WalkReport ReportOf(WalkStep step, const std::string& keyPath, LONG error = ERROR_SUCCESS) {
  return WalkReport{step, keyPath, "", "", Older, error, NoneOrOlder};
}

DetectionResult Concluded(DetectionResult result, const std::string& upgradeCodeKey,
                          WalkReader reader, void* context) {
  WalkReport report = ReportOf(WalkStep::Concluded, upgradeCodeKey);
  report.result = result;
  reader(report, context);
  return result;
}

}  // namespace

DetectionResult WalkInstalledProducts(const std::string& upgradeCodeKey,
                                      const std::string& requestedVersion, WalkReader reader,
                                      void* context) {
  HKEY upgradeKey = nullptr;
  const LONG opened = RegOpenKeyExA(HKEY_CLASSES_ROOT, upgradeCodeKey.c_str(), 0,
                                    InstallerKeyAccess, &upgradeKey);
  if (opened != ERROR_SUCCESS) {
    reader(ReportOf(WalkStep::UpgradeKeyMissing, upgradeCodeKey, opened), context);
    return NoneOrOlder;
  }
  reader(ReportOf(WalkStep::UpgradeKeyOpened, upgradeCodeKey), context);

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
      reader(ReportOf(WalkStep::EnumerationFailed, upgradeCodeKey, status), context);
      break;
    }
    // A name that did not fit may be left without its terminating zero.
    name[ValueNameBufferSize - 1] = '\0';
    WalkReport report = ReportOf(WalkStep::ProductFound, InstallPropertiesKeyOf(name));
    report.productCode = name;
    reader(report, context);

    // One open serves both the product's count and its version.
    HKEY productKey = nullptr;
    report.error = RegOpenKeyExA(HKEY_LOCAL_MACHINE, report.keyPath.c_str(), 0,
                                 InstallerKeyAccess, &productKey);
    if (report.error != ERROR_SUCCESS) {
      report.step = WalkStep::ProductKeyMissing;
      reader(report, context);
      continue;
    }
    report.step = WalkStep::ProductKeyOpened;
    reader(report, context);
    report.error = ReadDisplayVersion(productKey, report.version);
    RegCloseKey(productKey);
    report.step = report.error == ERROR_SUCCESS ? WalkStep::VersionRead : WalkStep::VersionMissing;
    // A version that cannot be read is ordered as the empty text.
    report.order = CompareVersions(report.version, requestedVersion);
    reader(report, context);

    if (report.order == Newer) {
      RegCloseKey(upgradeKey);
      return Concluded(NewerFound, upgradeCodeKey, reader, context);
    }
    if (report.order == Equal) requestedFound = true;
  }
  RegCloseKey(upgradeKey);
  return Concluded(requestedFound ? RequestedFound : NoneOrOlder, upgradeCodeKey, reader, context);
}
