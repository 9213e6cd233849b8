#include "installer_operation.h"

#include "../text/packed_code.h"
#include "command_line.h"

namespace {

struct NamedOperation {
  const char* name;  // after the / or -, in lower case
  InstallerOperation operation;
};

// The operations known by their whole name.
constexpr NamedOperation NamedOperations[] = {
    {"package", PackageInstallation},
    {"uninstall", Uninstall},
    {"a", AdministrativeInstallation},
    {"p", PatchApplication},
    {"update", PatchApplication},
    {"y", ModuleRegistration},
    {"z", ModuleUnregistration},
    {"?", HelpRequest},
    {"h", HelpRequest},
    {"help", HelpRequest},
    {"ju", Advertisement},
    {"jm", Advertisement},
};

wchar_t LowerAscii(wchar_t character) {
  return character >= L'A' && character <= L'Z' ? static_cast<wchar_t>(character | 0x20)
                                                : character;
}

// Whether the argument, from `at` on, begins with `name` in any letter case; `at` is moved
// past it when it does.
bool BeginsWith(const std::wstring& argument, size_t& at, const char* name) {
  size_t index = at;
  for (const char* letter = name; *letter != '\0'; ++letter, ++index)
    if (index == argument.size() || LowerAscii(argument[index]) != *letter) return false;
  at = index;
  return true;
}

bool IsSwitch(const std::wstring& argument) {
  return argument.size() >= 2 && (argument[0] == L'/' || argument[0] == L'-');
}

// Whether what follows the switch's / or - is `name`, in any letter case.
bool SwitchNameIs(const std::wstring& argument, const char* name) {
  size_t at = 1;
  return BeginsWith(argument, at, name) && at == argument.size();
}

// Whether the argument is an operation switch, and what it asks of msiexec. Uninstall strings
// write /X{ProductCode} without a blank, so /i and /x are known by their first letter alone;
// /qn, /norestart, /forcerestart and the like are options.
bool IsOperationSwitch(const std::wstring& argument, InstallerOperation& operation) {
  if (!IsSwitch(argument)) return false;
  const wchar_t first = LowerAscii(argument[1]);
  const bool repairModesOnly =
      argument.find_first_not_of(L"pecdoamusvPECDOAMUSV", 2) == std::wstring::npos;
  if (first == L'i' || first == L'x' || (first == L'f' && repairModesOnly)) {
    operation = first == L'i' ? PackageInstallation : first == L'x' ? Uninstall : Repair;
    return true;
  }
  for (const NamedOperation& named : NamedOperations) {
    if (!SwitchNameIs(argument, named.name)) continue;
    operation = named.operation;
    return true;
  }
  return false;
}

// Whether the argument sets the property, its name in any letter case; `value` is what it
// sets it to.
bool SetsProperty(const std::wstring& argument, const char* property, std::wstring& value) {
  size_t at = 0;
  if (!BeginsWith(argument, at, property) || at == argument.size() || argument[at] != L'=')
    return false;
  value = argument.substr(at + 1);
  return true;
}

// What an argument does to any command line, wherever it stands: /x… and /uninstall
// uninstall; REMOVE=ALL removes the whole product, where a list of features is part of an
// installation; MSIPATCHREMOVE removes patches. A package installation for any other.
InstallerOperation RemovalOf(const std::wstring& argument) {
  if (IsSwitch(argument))
    return LowerAscii(argument[1]) == L'x' || SwitchNameIs(argument, "uninstall")
               ? Uninstall
               : PackageInstallation;
  std::wstring value;
  size_t afterAll = 0;
  if (SetsProperty(argument, "remove", value) && BeginsWith(value, afterAll, "all") &&
      afterAll == value.size())
    return ProductRemoval;
  if (SetsProperty(argument, "msipatchremove", value) && !value.empty()) return PatchRemoval;
  return PackageInstallation;
}

// {8-4-4-4-12 hexadecimal digits}: the target of an installation switch that reconfigures
// an installed product rather than installing a package.
bool IsProductCode(const std::wstring& text) {
  constexpr size_t ProductCodeLength = 38;
  if (text.size() != ProductCodeLength || text.front() != L'{') return false;
  std::string ascii;
  for (wchar_t character : text) {
    if (character > 0x7F) return false;
    ascii += static_cast<char>(character);
  }
  return IsGuid(ascii);
}

// DecideOperation, and with `package` the package an installation names: the program itself
// needs no package, so it asks for none and its build keeps none of this.
OperationDecision Decide(const std::wstring& arguments, std::wstring* package) {
  OperationDecision decision{PackageInstallation, L""};
  std::wstring argument;
  bool operationSeen = false;
  bool targetIsNext = false;
  LogRole role = NotForTheLog;
  for (size_t at = 0; NextArgumentWithLogRole(arguments, at, argument, role);) {
    if (role == LogSwitchFileName) continue;
    const InstallerOperation removal = RemovalOf(argument);
    if (removal != PackageInstallation) return {removal, argument};
    if (targetIsNext && IsProductCode(argument))
      decision = {ProductCodeTarget, argument};
    else if (targetIsNext && !IsSwitch(argument) && package != nullptr)
      *package = argument;
    targetIsNext = false;
    InstallerOperation operation = PackageInstallation;
    if (operationSeen || !IsOperationSwitch(argument, operation)) continue;
    operationSeen = true;
    if (operation != PackageInstallation) {
      decision = {operation, argument};
      continue;
    }
    // /package has its target in the next argument; /i in the rest of its own, or there.
    const std::wstring rest = LowerAscii(argument[1]) == L'i' ? argument.substr(2) : L"";
    if (IsProductCode(rest))
      decision = {ProductCodeTarget, rest};
    else if (package != nullptr)
      *package = rest;
    targetIsNext = rest.empty();
  }
  return decision;
}

}  // namespace

OperationDecision DecideOperation(const std::wstring& arguments) {
  return Decide(arguments, nullptr);
}

std::wstring InstallationPackage(const std::wstring& arguments) {
  std::wstring package;
  return Decide(arguments, &package).operation == PackageInstallation ? package : L"";
}
