#pragma once
#include <string>

#include "product_walk.h"

// The walk over the products installed under the upgrade code's key, with every step written
// to the run log.
DetectionResult FindInstalledVersion(std::string upgradeCodeKey, std::string requestedVersion);
