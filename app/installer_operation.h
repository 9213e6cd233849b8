#pragma once
#include <string>

// Whether msiexec is asked to install a package, the one kind of run that the version check
// gates. The arguments are read as NextArgument splits them. The first operation switch is
// /i… or /package, or there is none (a line of properties and options); the target of that
// switch (the text after the i in the same argument, as in /I{…}, else the next argument) is
// no product code in braces; no argument is /uninstall or begins with /x; and no argument sets
// REMOVE or MSIPATCHREMOVE to a value that is not empty. Switches and property names in any
// letter case, - like /. Uninstalls, repairs, patch removals, administrative installs, help
// and the like are started without a check.
bool RequestsInstallation(const std::wstring& arguments);
