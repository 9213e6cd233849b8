#pragma once
#include <string>

// Whether msiexec is asked to install, the one operation that the version check gates: the
// first operation switch among the arguments (as NextArgument splits them) is /i… or
// /package, or there is none. Uninstalls, repairs, administrative installs, patches, help
// and the like are started without a check.
bool RequestsInstallation(const std::wstring& arguments);
