#pragma once
#include <string>
#include <variant>

#include "../platform/types.h"
#include "version_compare.h"

enum DetectionResult { NoneOrOlder = 0, RequestedFound = 1, NewerFound = 2 };

// What the walk found, one report a step, in the order it found it; each kind holds what is
// known at its step. Key paths are below their hive: the upgrade code's key below
// HKEY_CLASSES_ROOT, a product's InstallProperties key below HKEY_LOCAL_MACHINE. `error` is
// the registry's code.
namespace walk {

// The upgrade code's key did not open, or there is no upgrade code to name one (error 2 then,
// as for a key that does not exist); the walk ends: NoneOrOlder.
struct UpgradeKeyMissing {
  std::string keyPath;
  LONG error;
};
struct UpgradeKeyOpened {
  std::string keyPath;
};
// A value name of that key: the code of one installed product.
struct ProductFound {
  std::string productCode;
  std::string keyPath;
};
// Its InstallProperties key did not open: it counts for nothing.
struct ProductKeyMissing {
  std::string productCode;
  std::string keyPath;
  LONG error;
};
struct ProductKeyOpened {
  std::string productCode;
  std::string keyPath;
};
// Its DisplayVersion, ordered against the requested version.
struct VersionRead {
  std::string productCode;
  std::string keyPath;
  std::string version;
  VersionOrder order;
};
// Its DisplayVersion could not be read: the empty text was ordered.
struct VersionMissing {
  std::string productCode;
  std::string keyPath;
  LONG error;
  VersionOrder order;
};
// The key's values could not be read on: the walk ends with those it has.
struct EnumerationFailed {
  std::string keyPath;
  LONG error;
};
// The result, once the upgrade code's key had opened.
struct Concluded {
  DetectionResult result;
};

}  // namespace walk

using WalkReport =
    std::variant<walk::UpgradeKeyMissing, walk::UpgradeKeyOpened, walk::ProductFound,
                 walk::ProductKeyMissing, walk::ProductKeyOpened, walk::VersionRead,
                 walk::VersionMissing, walk::EnumerationFailed, walk::Concluded>;

// Gets each report as it happens, with the context its caller gave the walk.
using WalkReader = void (*)(const WalkReport& report, void* context);

// Walks the products installed for the machine under the upgrade code's key (below
// HKEY_CLASSES_ROOT), reading the registry only, in its 64-bit view, and orders each one's
// version against the requested one. A newer version ends the walk at once. A key without an
// upgrade code (the prefix alone) names every upgrade code's parent: it is looked up nowhere.
DetectionResult WalkInstalledProducts(const std::string& upgradeCodeKey,
                                      const std::string& requestedVersion, WalkReader reader,
                                      void* context);
