#include "installed_product.h"

#include "../log/run_log.h"
#include "../text/decimal.h"

namespace {

// The run log's lines for one step of the walk.
void LogWalkStep(const WalkReport& report, void* /*context*/) {
  switch (report.step) {
    case WalkStep::UpgradeKeyMissing:
      WriteLogLine(LogFilePath, "Registry path not found: HKEY_CLASSES_ROOT\\" + report.keyPath);
      WriteLogLine(LogFilePath, "I.e. no versions found on this computer.");
      break;
    case WalkStep::UpgradeKeyOpened:
      WriteLogLine(LogFilePath, "Registry path found: HKEY_CLASSES_ROOT\\" + report.keyPath);
      break;
    case WalkStep::ProductFound:
      WriteLogLine(LogFilePath, "Following value found: " + report.productCode);
      WriteLogLine(LogFilePath, "Try to open Path: HKLM\\" + report.keyPath);
      break;
    case WalkStep::ProductKeyMissing:
      break;
    case WalkStep::ProductKeyOpened:
      WriteLogLine(LogFilePath, "Registry path opened: HKLM\\" + report.keyPath);
      break;
    case WalkStep::VersionRead:
      WriteLogLine(LogFilePath, "Found Registry - DisplayVersion: " + report.version);
      break;
    case WalkStep::VersionMissing:
      WriteLogLine(LogFilePath, "No version found in registry.");
      break;
    case WalkStep::EnumerationFailed:
      WriteLogLine(LogFilePath, "Reading the values of the registry path failed with error " +
                                    DecimalText(static_cast<DWORD>(report.error)) +
                                    ", no further versions are looked for.");
      break;
    case WalkStep::Concluded:
      if (report.result == NewerFound)
        WriteLogLine(LogFilePath,
                     "Newer version found on this computer. Installation ist not required.");
      else if (report.result == RequestedFound)
        WriteLogLine(LogFilePath, "Requested version found on this computer.");
      else
        WriteLogLine(LogFilePath, "Only elder versions found on this computer.");
      break;
  }
}

}  // namespace

DetectionResult FindInstalledVersion(std::string upgradeCodeKey, std::string requestedVersion) {
  return WalkInstalledProducts(upgradeCodeKey, requestedVersion, LogWalkStep, nullptr);
}
