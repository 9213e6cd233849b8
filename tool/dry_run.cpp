/*
 * Describes how a command line is understood, one labelled line per result. DecideOperation
 * settles the operation, and only a package installation counts as checked; for the others
 * NotCheckedBecause supplies the reason.
 */
#include "dry_run.h"

#include "../app/command_line.h"
#include "../app/installer_operation.h"
#include "check_warnings.h"
#include "shown_text.h"

namespace {

struct RuleWords {
  InstallerOperation operation;
  const char* words;  // after the argument that decided
};

constexpr RuleWords Rules[] = {
    {Uninstall, " uninstalls"},
    {ProductRemoval, " removes the product"},
    {PatchRemoval, " removes a patch"},
    {Repair, " repairs"},
    {AdministrativeInstallation, " makes an administrative installation"},
    {PatchApplication, " applies a patch"},
    {Advertisement, " advertises the product"},
    {ModuleRegistration, " registers a module"},
    {ModuleUnregistration, " unregisters a module"},
    {HelpRequest, " shows msiexec's help"},
};

// Why a line is not checked, in a few words, with the argument that decided.
std::wstring NotCheckedBecause(const OperationDecision& decision) {
  // Kept out of Rules because its sentence puts words before the argument too; the table only
  // appends them, as "/x" with Uninstall gives "/x uninstalls".
  if (decision.operation == ProductCodeTarget)
    return L"the target " + decision.argument + L" is a product code";
  for (const RuleWords& rule : Rules)
    if (rule.operation == decision.operation) return decision.argument + WideOfAscii(rule.words);
  // An operation without a row in Rules is explained by its argument alone, so a new operation
  // needs a row to get words.
  return decision.argument;
}

}  // namespace

DryRun DryRunOf(const std::wstring& installerArguments) {
  const OperationDecision decision = DecideOperation(installerArguments);
  const bool checked = decision.operation == PackageInstallation;
  const std::wstring runLog = RunLogFilePath(installerArguments);
  // The flag returned and the "Installation:" line come from the same decision, so they cannot
  // disagree.
  const std::wstring text =
      L"Command line:      " + installerArguments + L"\r\n" +
      L"msiexec receives:  " + BuildInstallerParameters(installerArguments) + L"\r\n" +
      L"Installation:      " +
      (checked ? L"checked" : L"not checked: " + NotCheckedBecause(decision)) + L"\r\n" +
      L"Run log:           " + runLog + L"\r\n" +
      CommandLineWarnings(installerArguments, runLog) + L"\r\n";
  return {checked, text};
}
