#pragma once
#include <string>

#include "../platform/types.h"
#include "version_compare.h"

enum DetectionResult { NoneOrOlder = 0, RequestedFound = 1, NewerFound = 2 };

// What the walk found, one report a step, in the order it found it. "(error)": the step
// carries the registry's code.
enum class WalkStep {
  UpgradeKeyMissing,  // the upgrade code's key did not open (error); the walk ends: NoneOrOlder
  UpgradeKeyOpened,
  ProductFound,       // a value name of that key: the code of one installed product
  ProductKeyMissing,  // its InstallProperties key did not open (error): it counts for nothing
  ProductKeyOpened,
  VersionRead,        // its DisplayVersion, ordered against the requested version
  VersionMissing,     // its DisplayVersion could not be read (error): the empty text was ordered
  EnumerationFailed,  // the key's values could not be read on (error): the walk ends with those
                      // it has
  Concluded,          // the result, once the key had opened
};

struct WalkReport {
  WalkStep step;
  // The key the step is about, below its hive: the upgrade code's key, or from ProductFound on
  // the product's InstallProperties key under HKEY_LOCAL_MACHINE.
  std::string keyPath;
  std::string productCode;  // from ProductFound to the product's last step
  std::string version;      // VersionRead
  VersionOrder order;       // VersionRead and VersionMissing
  LONG error;               // the steps marked "(error)"
  DetectionResult result;   // Concluded
};

// Gets each report as it happens, with the context its caller gave the walk.
using WalkReader = void (*)(const WalkReport& report, void* context);

// Walks the products installed for the machine under the upgrade code's key (below
// HKEY_CLASSES_ROOT), reading the registry only, in its 64-bit view, and orders each one's
// version against the requested one. A newer version ends the walk at once.
DetectionResult WalkInstalledProducts(const std::string& upgradeCodeKey,
                                      const std::string& requestedVersion, WalkReader reader,
                                      void* context);
