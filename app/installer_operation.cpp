#include "installer_operation.h"

#include "../text/packed_code.h"
#include "command_line.h"

namespace {

enum Operation { NoOperation, Installation, OtherOperation };

struct NamedOperation {
  const char* name;  // after the / or -, in lower case
  Operation operation;
};

// The operations known by their whole name.
constexpr NamedOperation NamedOperations[] = {
    {"package", Installation},  {"uninstall", OtherOperation}, {"a", OtherOperation},
    {"p", OtherOperation},      {"update", OtherOperation},    {"y", OtherOperation},
    {"z", OtherOperation},      {"?", OtherOperation},         {"h", OtherOperation},
    {"help", OtherOperation},   {"ju", OtherOperation},        {"jm", OtherOperation},
};

// The properties that make an installation command remove features or patches.
constexpr const char* RemovingProperties[] = {"remove", "msipatchremove"};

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

// What a switch asks of msiexec. Uninstall strings write /X{ProductCode} without a blank, so
// /i and /x are known by their first letter alone; /qn, /norestart, /forcerestart and the
// like are options, no operation.
Operation OperationOf(const std::wstring& argument) {
  if (!IsSwitch(argument)) return NoOperation;
  const wchar_t first = LowerAscii(argument[1]);
  if (first == L'i') return Installation;
  if (first == L'x') return OtherOperation;
  // Repair: /f with any of its modes.
  const bool repairModesOnly =
      argument.find_first_not_of(L"pecdoamusvPECDOAMUSV", 2) == std::wstring::npos;
  if (first == L'f' && repairModesOnly) return OtherOperation;
  for (const NamedOperation& named : NamedOperations)
    if (SwitchNameIs(argument, named.name)) return named.operation;
  return NoOperation;
}

// An argument that makes any command line an uninstall or a removal: /x…, /uninstall, or
// REMOVE or MSIPATCHREMOVE set to something.
bool RemovesSomething(const std::wstring& argument) {
  if (IsSwitch(argument))
    return LowerAscii(argument[1]) == L'x' || SwitchNameIs(argument, "uninstall");
  for (const char* property : RemovingProperties) {
    size_t at = 0;
    if (BeginsWith(argument, at, property) && at + 1 < argument.size() && argument[at] == L'=')
      return true;
  }
  return false;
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

}  // namespace

bool RequestsInstallation(const std::wstring& arguments) {
  std::wstring argument;
  bool installationSeen = false;
  bool targetIsNext = false;
  for (size_t at = 0; NextArgument(arguments, at, argument);) {
    if (RemovesSomething(argument)) return false;
    if (targetIsNext && IsProductCode(argument)) return false;
    targetIsNext = false;
    if (installationSeen) continue;
    const Operation operation = OperationOf(argument);
    if (operation == OtherOperation) return false;
    if (operation == Installation) {
      installationSeen = true;
      // /package has its target in the next argument; /i in the rest of its own, or there.
      const std::wstring rest = LowerAscii(argument[1]) == L'i' ? argument.substr(2) : L"";
      if (IsProductCode(rest)) return false;
      targetIsNext = rest.empty();
    }
  }
  return true;
}
