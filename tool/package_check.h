#pragma once
#include <string>

#include "arguments.h"
#include "check_report.h"
#include "package_properties.h"

// A package's properties as Quillmore.exe and its deployment need them, ASCII once found
// sound: the upgrade code and the product code as GUIDs, the version as the package states it.
struct PackageValues {
  std::string upgradeCode;
  std::string version;
  std::string productCode;
};

// Why the package cannot serve Quillmore.exe (a property missing, an upgrade code or product
// code that is no GUID, a version that is not one to four dotted numbers), after "it" as a
// clause; empty, with `values` filled, when nothing is wrong.
std::wstring PropertiesProblem(const PackageProperties& properties, PackageValues& values);

// Where the description file's values, as Quillmore.exe uses them, are not the package's: its
// upgrade code is not the package's packed (case aside, as the registry reads key names), its
// version is not Equal to the package's by Quillmore.exe's order. A "Problem:" line for each,
// CR LF, in the ANSI code page; empty when they agree. A value Quillmore.exe refuses is left to
// the refusal's own problem. The package's values as PropertiesProblem leaves them.
std::string MismatchProblemLines(const PackageValues& package, const std::string& upgradeCode,
                                 const std::string& requestedVersion);

// The package check and detection-script compare with the description file: --package, else,
// for check -- ARGUMENTS, the package of a checked installation when it is on this machine,
// resolved against the current directory as msiexec resolves it. Fills the findings' package
// line and problems; a package named but not read is a problem, a package of the command line
// that is not here is none.
void ComparePackage(const ToolArguments& arguments, PackageReader read, CheckFindings& findings);

// What describe -o prints beside the file it writes: the product code, and the commands that
// install and uninstall the package through Quillmore.exe. The package goes by its file name,
// as the deployment starts the commands in the package's folder; CR LF line ends.
std::wstring DeploymentText(const std::wstring& package, const std::string& productCode);
