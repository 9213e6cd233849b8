#pragma once
#include <string>

// What msiexec is asked to do, as far as it decides whether the version check gates the run:
// only the installation of a package is checked.
enum InstallerOperation {
  PackageInstallation,         // /i… or /package with a package, or no operation switch at all
  Uninstall,                   // /x… or /uninstall
  ProductRemoval,              // REMOVE=ALL
  PatchRemoval,                // MSIPATCHREMOVE set to something
  ProductCodeTarget,           // /i or /package aimed at a product code: reconfigures it
  Repair,                      // /f with any of its modes
  AdministrativeInstallation,  // /a
  PatchApplication,            // /p, /update
  Advertisement,               // /ju, /jm
  ModuleRegistration,          // /y
  ModuleUnregistration,        // /z
  HelpRequest,                 // /?, /h, /help
};

// The operation, and the argument that decided it (as NextArgument splits it; empty for a
// package installation).
struct OperationDecision {
  InstallerOperation operation;
  std::wstring argument;
};

// The arguments are read as NextArgument splits them; the argument after a log switch is its
// file name and nothing else. Any argument that is /x… or /uninstall, or sets REMOVE to ALL or
// MSIPATCHREMOVE to anything, decides, the first of them; else the first operation switch:
// no installation, or /i… or /package aimed at a product code in braces (the text after the i
// in the same argument, as in /I{…}, else the next argument). A REMOVE with a list of
// features is part of an installation. Switches, property names and ALL in any letter case,
// - like /.
OperationDecision DecideOperation(const std::wstring& arguments);

// The package that a package installation names: the text after the /i of the first
// operation switch, else the argument after that switch unless it is a switch itself. Empty
// when the line is no package installation or names none.
std::wstring InstallationPackage(const std::wstring& arguments);

// Whether msiexec is asked to install a package, the one kind of run that the version check
// gates. Uninstalls, repairs, removals, administrative installs, help and the like are
// started without a check.
inline bool RequestsInstallation(const std::wstring& arguments) {
  return DecideOperation(arguments).operation == PackageInstallation;
}
