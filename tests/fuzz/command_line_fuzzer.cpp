// Input: a command line as UTF-16 units, two bytes each (low byte first); well-formed or not,
// as a command line may be. A zero unit, which a command line cannot hold, stands for a blank.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/installer_operation.h"
#include "fuzz_check.h"
#include "log/run_log.h"
#include "platform/standin/control.h"

namespace {

bool IsBlank(wchar_t unit) { return unit == L' ' || unit == L'\t'; }

// For each unit, whether it lies inside double quotes: an odd number of them before it.
std::vector<bool> QuotedUnits(const std::wstring& text) {
  std::vector<bool> quoted(text.size() + 1, false);
  for (size_t index = 0; index < text.size(); ++index)
    quoted[index + 1] = quoted[index] != (text[index] == L'"');
  return quoted;
}

// The rest after the program part, and the arguments split from it: the pieces between
// blanks and tabs outside quotes, each without its quotes.
struct Split {
  std::wstring rest;
  std::vector<std::wstring> arguments;
};

Split ExpectedSplit(const std::wstring& commandLine) {
  const std::vector<bool> lineQuoted = QuotedUnits(commandLine);
  size_t programEnd = 0;
  while (programEnd < commandLine.size() &&
         !(IsBlank(commandLine[programEnd]) && !lineQuoted[programEnd]))
    ++programEnd;
  size_t restStart = programEnd;
  while (restStart < commandLine.size() && IsBlank(commandLine[restStart])) ++restStart;
  Split split{commandLine.substr(restStart), {}};
  const std::wstring& rest = split.rest;
  const std::vector<bool> restQuoted = QuotedUnits(rest);
  size_t pieceStart = std::wstring::npos;
  for (size_t at = 0; at <= rest.size(); ++at) {
    const bool separator = at == rest.size() || (IsBlank(rest[at]) && !restQuoted[at]);
    if (!separator && pieceStart == std::wstring::npos) pieceStart = at;
    if (!separator || pieceStart == std::wstring::npos) continue;
    std::wstring argument;
    for (size_t index = pieceStart; index < at; ++index)
      if (rest[index] != L'"') argument += rest[index];
    split.arguments.push_back(argument);
    pieceStart = std::wstring::npos;
  }
  return split;
}

bool StartsWithLogSwitch(const std::wstring& argument) {
  return argument.size() >= 2 && (argument[0] == L'/' || argument[0] == L'-') &&
         (argument[1] == L'l' || argument[1] == L'L');
}

bool EndsWith(const std::wstring& text, const std::wstring& ending) {
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// A drive, a backslash and then only letters and backslashes, no two together, and a last
// part too long for a device name: a path that the system takes as it stands.
bool IsPlainFullPath(const std::wstring& path) {
  const wchar_t drive = path.empty() ? 0 : path[0] | 0x20;
  if (path.size() < 3 || drive < L'a' || drive > L'z' || path.compare(1, 2, L":\\") != 0)
    return false;
  for (size_t index = 3; index < path.size(); ++index) {
    const wchar_t letter = path[index] | 0x20;
    const bool doubled = path[index] == L'\\' && path[index - 1] == L'\\';
    if (doubled || ((letter < L'a' || letter > L'z') && path[index] != L'\\')) return false;
  }
  return path.size() - path.rfind(L'\\') > 5;
}

void CheckLogFilePath(const std::wstring& rest, const std::vector<std::wstring>& arguments) {
  const std::wstring logFilePath = LogFilePathFromOptions(rest);
  size_t lastLogSwitch = arguments.size();
  for (size_t index = 0; index < arguments.size(); ++index)
    if (StartsWithLogSwitch(arguments[index])) lastLogSwitch = index;
  const std::wstring ending = LogFileName;
  if (lastLogSwitch == arguments.size()) {
    FUZZ_REQUIRE(logFilePath.empty());
  } else if (lastLogSwitch + 1 == arguments.size()) {
    FUZZ_REQUIRE(logFilePath == ending);
  } else if (!logFilePath.empty()) {
    // Made full, and never a device.
    FUZZ_REQUIRE(EndsWith(logFilePath, ending) && logFilePath.compare(0, 4, L"\\\\.\\") != 0);
    FUZZ_REQUIRE(logFilePath.compare(0, 2, L"\\\\") == 0 || logFilePath.compare(1, 2, L":\\") == 0);
  }
  const std::wstring next = lastLogSwitch + 1 < arguments.size() ? arguments[lastLogSwitch + 1]
                                                                 : L"-";
  if (next.empty()) FUZZ_REQUIRE(logFilePath.empty());
  if (IsPlainFullPath(next))
    FUZZ_REQUIRE(logFilePath == next.substr(0, next.rfind(L'\\')) + ending);
}

void CheckOperation(const std::wstring& rest) {
  const OperationDecision decision = DecideOperation(rest);
  const bool installation = decision.operation == PackageInstallation;
  // An uninstall put first, or an installation aimed at a product code, is never checked,
  // whatever follows.
  FUZZ_REQUIRE(!RequestsInstallation(L"/X{CODE} " + rest));
  FUZZ_REQUIRE(!RequestsInstallation(L"-i {6E1A8C35-2B0B-4C8E-9F1D-4A7B2C9E0D11} " + rest));
  // An installation stays one behind another package's installation: only a removal could
  // undo it, and it holds none.
  if (installation) FUZZ_REQUIRE(RequestsInstallation(L"-i\tx.msi " + rest));
  // A log switch's file name is never read as anything else, here an uninstall switch.
  const OperationDecision behindLog = DecideOperation(L"/l*v /x " + rest);
  FUZZ_REQUIRE(behindLog.operation == decision.operation &&
               behindLog.argument == decision.argument);
  if (std::count(rest.begin(), rest.end(), L'"') % 2 == 0) {
    // An operation switch put after the first one changes nothing (unless an unclosed quote
    // takes it in), nor does a log switch with anything as its file name.
    FUZZ_REQUIRE(RequestsInstallation(rest + L" /i") == installation);
    FUZZ_REQUIRE(RequestsInstallation(rest + L" -L*V REMOVE=ALL") == installation);
    FUZZ_REQUIRE(RequestsInstallation(rest + L" /log /uninstall") == installation);
    // REMOVE=ALL put anywhere makes any line unchecked (/qn takes the place of the file name
    // of a log switch that ends the line); a list of features changes nothing.
    FUZZ_REQUIRE(!RequestsInstallation(rest + L" /qn REMOVE=ALL"));
    FUZZ_REQUIRE(!RequestsInstallation(rest + L" /qn \"remove=All\""));
    FUZZ_REQUIRE(RequestsInstallation(rest + L" /qn REMOVE=Docs,Help") == installation);
    FUZZ_REQUIRE(RequestsInstallation(rest + L" /qn REMOVE=ALLDOCS") == installation);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  standin::SetCurrentDirectoryPath("C:\\Tools\\work");
  std::wstring commandLine;
  for (size_t at = 0; at + 1 < size; at += 2) {
    const auto unit = static_cast<wchar_t>(data[at] | (data[at + 1] << 8));
    commandLine += unit == 0 ? L' ' : unit;
  }
  const Split expected = ExpectedSplit(commandLine);
  const std::wstring rest = ArgumentsAfterProgram(commandLine);
  FUZZ_REQUIRE(rest == expected.rest);
  const std::wstring parameters = BuildInstallerParameters(rest);
  FUZZ_REQUIRE(parameters ==
               (expected.rest.empty() ? L"msiexec.exe" : L"msiexec.exe " + expected.rest));
  // Whatever the caller wrote after the program part ends the installer's line unchanged.
  FUZZ_REQUIRE(EndsWith(commandLine, expected.rest));
  std::vector<std::wstring> arguments;
  std::wstring argument;
  for (size_t at = 0; NextArgument(rest, at, argument);) arguments.push_back(argument);
  FUZZ_REQUIRE(arguments == expected.arguments);
  CheckLogFilePath(rest, arguments);
  CheckOperation(rest);
  return 0;
}
