// Input: a command line as UTF-16 units, two bytes each (low byte first); well-formed or not,
// as a command line may be. A zero unit, which a command line cannot hold, stands there for a
// blank and separates two of the arguments that the C runtime hands over, the program first.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "fuzz_check.h"
#include "log/run_log.h"
#include "platform/standin/control.h"

namespace {

constexpr wchar_t Blanks[] = L" \t";

bool StartsWithLogSwitch(const std::wstring& argument) {
  return argument.compare(0, 2, L"/L") == 0 || argument.compare(0, 2, L"/l") == 0;
}

bool BeginsWithDrive(const std::wstring& path) {
  const wchar_t drive = path.empty() ? 0 : path[0] | 0x20;
  return path.size() >= 3 && drive >= L'a' && drive <= L'z' && path.compare(1, 2, L":\\") == 0;
}

void CheckInstallerParameters(const std::wstring& commandLine) {
  // The program part: to the second double quote when the line begins with one, else to the
  // first blank or tab; the rest begins at the first unit after it that is neither.
  size_t programEnd = commandLine.compare(0, 1, L"\"") == 0 ? commandLine.find(L'"', 1)
                                                            : commandLine.find_first_of(Blanks);
  if (programEnd != std::wstring::npos && commandLine[programEnd] == L'"') ++programEnd;
  const size_t restStart = programEnd == std::wstring::npos
                               ? std::wstring::npos
                               : commandLine.find_first_not_of(Blanks, programEnd);
  const std::wstring rest =
      restStart == std::wstring::npos ? L"" : commandLine.substr(restStart);

  const std::wstring parameters = BuildInstallerParameters(commandLine);
  FUZZ_REQUIRE(parameters == (rest.empty() ? L"msiexec.exe" : L"msiexec.exe " + rest));
  // Whatever the caller wrote after the program part ends the installer's line unchanged.
  FUZZ_REQUIRE(parameters.size() >= rest.size() &&
               parameters.compare(parameters.size() - rest.size(), rest.size(), rest) == 0 &&
               commandLine.compare(commandLine.size() - rest.size(), rest.size(), rest) == 0);
}

void CheckLogFilePath(std::vector<std::wstring> arguments) {
  std::vector<wchar_t*> argv;
  for (std::wstring& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(arguments.size());
  const std::wstring logFilePath = LogFilePathFromOptions(argc, argv.data());

  int lastLogSwitch = 0;
  for (int index = 1; index < argc; ++index)
    if (StartsWithLogSwitch(arguments[static_cast<size_t>(index)])) lastLogSwitch = index;
  FUZZ_REQUIRE(logFilePath.empty() == (lastLogSwitch == 0));
  if (lastLogSwitch == 0) return;
  const std::wstring ending = LogFileName;
  FUZZ_REQUIRE(logFilePath.size() >= ending.size() &&
               logFilePath.compare(logFilePath.size() - ending.size(), ending.size(), ending) == 0);

  const std::wstring next =
      lastLogSwitch + 1 < argc ? arguments[static_cast<size_t>(lastLogSwitch) + 1] : L"";
  if (next.empty()) {
    FUZZ_REQUIRE(logFilePath == ending);
  } else if (BeginsWithDrive(next) || next.compare(0, 2, L"\\\\") == 0) {
    // An absolute path: the folder as written.
    const size_t lastBackslash = next.rfind(L'\\');
    FUZZ_REQUIRE(logFilePath == next.substr(0, lastBackslash) + ending);
  } else {
    // Any other one is made full first.
    FUZZ_REQUIRE(BeginsWithDrive(logFilePath) || logFilePath.compare(0, 2, L"\\\\") == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  standin::SetCurrentDirectoryPath("C:\\Tools\\work");
  std::wstring commandLine;
  std::vector<std::wstring> arguments(1);
  for (size_t at = 0; at + 1 < size; at += 2) {
    const auto unit = static_cast<wchar_t>(data[at] | (data[at + 1] << 8));
    commandLine += unit == 0 ? L' ' : unit;
    if (unit == 0)
      arguments.emplace_back();
    else
      arguments.back() += unit;
  }
  CheckInstallerParameters(commandLine);
  CheckLogFilePath(arguments);
  return 0;
}
