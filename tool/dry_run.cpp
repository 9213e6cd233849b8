#include "dry_run.h"

#include "../app/command_line.h"
#include "../app/installer_operation.h"
#include "shown_text.h"

namespace {

// Why a line is not checked, in a few words, with the argument that decided.
std::wstring NotCheckedBecause(const OperationDecision& decision) {
  const std::wstring& argument = decision.argument;
  switch (decision.operation) {
    case PackageInstallation: break;
    case Uninstall: return argument + WideOfAscii(" uninstalls");
    case ProductRemoval: return argument + WideOfAscii(" removes the product");
    case PatchRemoval: return argument + WideOfAscii(" removes a patch");
    case ProductCodeTarget:
      return WideOfAscii("the target ") + argument + WideOfAscii(" is a product code");
    case Repair: return argument + WideOfAscii(" repairs");
    case AdministrativeInstallation:
      return argument + WideOfAscii(" makes an administrative installation");
    case PatchApplication: return argument + WideOfAscii(" applies a patch");
    case Advertisement: return argument + WideOfAscii(" advertises the product");
    case ModuleRegistration: return argument + WideOfAscii(" registers a module");
    case ModuleUnregistration: return argument + WideOfAscii(" unregisters a module");
    case HelpRequest: return argument + WideOfAscii(" shows msiexec's help");
  }
  return L"";
}

}  // namespace

DryRun DryRunOf(const std::wstring& installerArguments) {
  const OperationDecision decision = DecideOperation(installerArguments);
  const bool checked = decision.operation == PackageInstallation;
  const std::wstring text =
      L"Command line:      " + installerArguments + L"\r\n" +
      L"msiexec receives:  " + BuildInstallerParameters(installerArguments) + L"\r\n" +
      L"Installation:      " +
      (checked ? L"checked" : L"not checked: " + NotCheckedBecause(decision)) + L"\r\n" +
      L"Run log:           " + RunLogFilePath(installerArguments) + L"\r\n\r\n";
  return {checked, text};
}
