/*
 * Turns each report of the product walk into run log text as it happens and hands the walk's
 * result back unchanged.
 */
#include "installed_product.h"

#include "../log/run_log.h"
#include "../text/decimal.h"

namespace {

// The run log's lines for each step of the walk. A product's lines, written a registry call or
// two apart, share one lock of the log: taken with its first line, let go of with its last.
struct WalkLogger {
  // The walk sends no Concluded after this report, so the second line here states the outcome
  // itself.
  void operator()(const walk::UpgradeKeyMissing& step) const {
    WriteLogLines(LogFilePath, {"Registry path not found: HKEY_CLASSES_ROOT\\" + step.keyPath,
                                "I.e. no versions found on this computer."});
  }
  void operator()(const walk::UpgradeKeyOpened& step) const {
    WriteLogLine(LogFilePath, "Registry path found: HKEY_CLASSES_ROOT\\" + step.keyPath);
  }
  void operator()(const walk::ProductFound& step) const {
    WriteLogLines(LogFilePath,
                  {"Following value found: " + step.productCode,
                   "Try to open Path: HKLM\\" + step.keyPath},
                  LogLock::Keep);
  }
  // This step writes no line of its own, so the lock kept since ProductFound has to be released
  // explicitly before the walk goes on to the next product.
  void operator()(const walk::ProductKeyMissing&) const { LetGoOfLogLock(); }
  void operator()(const walk::ProductKeyOpened& step) const {
    // Keeps the lock because VersionRead or VersionMissing always follows, and their line, written
    // without Keep, ends the product's group.
    WriteLogLine(LogFilePath, "Registry path opened: HKLM\\" + step.keyPath, LogLock::Keep);
  }
  void operator()(const walk::VersionRead& step) const {
    WriteLogLine(LogFilePath, "Found Registry - DisplayVersion: " + step.version);
  }
  void operator()(const walk::VersionMissing&) const {
    WriteLogLine(LogFilePath, "No version found in registry.");
  }
  // Comes between products, when no lock is kept; Concluded still follows with what was found so
  // far.
  void operator()(const walk::EnumerationFailed& step) const {
    WriteLogLine(LogFilePath, "Reading the values of the registry path failed with error " +
                                  DecimalText(static_cast<DWORD>(step.error)) +
                                  ", no further versions are looked for.");
  }
  void operator()(const walk::Concluded& step) const {
    // The last branch also covers a key that opened but listed no products.
    if (step.result == NewerFound)
      WriteLogLine(LogFilePath,
                   "Newer version found on this computer. Installation ist not required.");
    else if (step.result == RequestedFound)
      WriteLogLine(LogFilePath, "Requested version found on this computer.");
    else
      WriteLogLine(LogFilePath, "Only elder versions found on this computer.");
  }
};

// std::visit needs an overload for every alternative of WalkReport, so a new kind of step without
// one in WalkLogger does not compile.
void LogWalkStep(const WalkReport& report, void* /*context*/) { std::visit(WalkLogger{}, report); }

}  // namespace

DetectionResult FindInstalledVersion(std::string upgradeCodeKey, std::string requestedVersion) {
  return WalkInstalledProducts(upgradeCodeKey, requestedVersion, LogWalkStep, nullptr);
}
