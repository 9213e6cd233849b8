// Input: the program's arguments proper as UTF-16 units, two bytes each (low byte first),
// separated by zero units; well-formed or not, as a command line may be.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "fuzz_check.h"
#include "log/run_log.h"

namespace {

bool StartsWithLogSwitch(const std::wstring& argument) {
  return argument.compare(0, 2, L"/L") == 0 || argument.compare(0, 2, L"/l") == 0;
}

void Check(std::vector<std::wstring> arguments) {
  arguments.insert(arguments.begin(), L"C:\\Tools\\Quillmore.exe");
  std::vector<wchar_t*> argv;
  for (std::wstring& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(arguments.size());

  LogFilePath.clear();
  const std::wstring parameters = BuildInstallerParameters(argc, argv.data());

  // Every argument in its order, after one space, in double quotes exactly when it holds one.
  std::wstring expected = L"msiexec.exe";
  int lastLogSwitch = 0;
  for (int index = 1; index < argc; ++index) {
    const std::wstring& argument = arguments[static_cast<size_t>(index)];
    expected += L' ';
    expected += argument.find(L' ') == std::wstring::npos ? argument : L'"' + argument + L'"';
    if (StartsWithLogSwitch(argument)) lastLogSwitch = index;
  }
  FUZZ_REQUIRE(parameters == expected);

  FUZZ_REQUIRE(LogFilePath.empty() == (lastLogSwitch == 0));
  if (lastLogSwitch == 0) return;
  // The last switch decides: the directory of the argument after it, or the drive's root.
  const std::wstring next =
      lastLogSwitch + 1 < argc ? arguments[static_cast<size_t>(lastLogSwitch) + 1] : L"";
  const size_t lastBackslash = next.rfind(L'\\');
  const std::wstring directory = lastBackslash == std::wstring::npos ? L"" : next.substr(0, lastBackslash);
  FUZZ_REQUIRE(LogFilePath == directory + LogFileName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::wstring> arguments;
  if (size >= 2) arguments.emplace_back();
  for (size_t at = 0; at + 1 < size; at += 2) {
    const auto unit = static_cast<wchar_t>(data[at] | (data[at + 1] << 8));
    if (unit == 0)
      arguments.emplace_back();
    else
      arguments.back() += unit;
  }
  Check(arguments);
  return 0;
}
