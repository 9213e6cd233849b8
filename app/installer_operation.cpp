#include "installer_operation.h"

#include <cstring>

#include "command_line.h"

namespace {

enum Operation { NoOperation, Installation, OtherOperation };

// The operations known by their whole name, an installation first, one after another: one
// text, not a table of them, spares the 32-bit program a relocation for each.
constexpr char NamedOperations[] = "package\0uninstall\0a\0p\0update\0y\0z\0?\0h\0help\0ju\0jm\0";

wchar_t LowerAscii(wchar_t character) {
  return character >= L'A' && character <= L'Z' ? static_cast<wchar_t>(character | 0x20)
                                                : character;
}

// Whether what follows the switch's / or - is `name`, in any letter case.
bool SwitchNameIs(const std::wstring& argument, const char* name) {
  size_t index = 1;
  for (; name[index - 1] != '\0'; ++index)
    if (index == argument.size() || LowerAscii(argument[index]) != name[index - 1]) return false;
  return index == argument.size();
}

// What a switch asks of msiexec. Uninstall strings write /X{ProductCode} without a blank, so
// /i and /x are known by their first letter alone; /qn, /norestart, /forcerestart and the
// like are options, no operation.
Operation OperationOf(const std::wstring& argument) {
  if (argument.size() < 2 || (argument[0] != L'/' && argument[0] != L'-')) return NoOperation;
  const wchar_t first = LowerAscii(argument[1]);
  if (first == L'i') return Installation;
  if (first == L'x') return OtherOperation;
  // Repair: /f with any of its modes.
  const bool repairModesOnly =
      argument.find_first_not_of(L"pecdoamusvPECDOAMUSV", 2) == std::wstring::npos;
  if (first == L'f' && repairModesOnly) return OtherOperation;
  for (const char* name = NamedOperations; *name != '\0'; name += std::strlen(name) + 1)
    if (SwitchNameIs(argument, name)) return name == NamedOperations ? Installation : OtherOperation;
  return NoOperation;
}

}  // namespace

bool RequestsInstallation(const std::wstring& arguments) {
  std::wstring argument;
  for (size_t at = 0; NextArgument(arguments, at, argument);) {
    const Operation operation = OperationOf(argument);
    if (operation != NoOperation) return operation == Installation;
  }
  return true;
}
