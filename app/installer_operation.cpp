#include "installer_operation.h"

namespace {

enum Operation { NoOperation, Installation, OtherOperation };

wchar_t LowerAscii(wchar_t character) {
  return character >= L'A' && character <= L'Z' ? static_cast<wchar_t>(character | 0x20)
                                                : character;
}

// What a switch asks of msiexec. Uninstall strings write /X{ProductCode} without a blank, so
// /i and /x are known by their first letter alone; /qn, /norestart, /forcerestart and the
// like are options, no operation.
Operation OperationOf(const std::wstring& argument) {
  if (argument.size() < 2 || (argument[0] != L'/' && argument[0] != L'-')) return NoOperation;
  std::wstring name;
  for (size_t index = 1; index < argument.size(); ++index) name += LowerAscii(argument[index]);
  if (name[0] == L'i' || name == L"package") return Installation;
  if (name[0] == L'x') return OtherOperation;
  for (const wchar_t* other :
       {L"uninstall", L"a", L"p", L"update", L"y", L"z", L"?", L"h", L"help", L"ju", L"jm"})
    if (name == other) return OtherOperation;
  // Repair: /f with any of its modes.
  if (name[0] == L'f' && name.find_first_not_of(L"pecdoamusv", 1) == std::wstring::npos)
    return OtherOperation;
  return NoOperation;
}

}  // namespace

bool RequestsInstallation(const std::vector<std::wstring>& arguments) {
  for (const std::wstring& argument : arguments) {
    const Operation operation = OperationOf(argument);
    if (operation != NoOperation) return operation == Installation;
  }
  return true;
}
