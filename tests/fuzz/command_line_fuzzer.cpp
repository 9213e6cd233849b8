// Input: the program's arguments proper, separated by zero bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "fuzz_check.h"
#include "log/run_log.h"
#include "platform/standin/control.h"

namespace {

const std::string LogFileName = "\\Quillmore.log";

bool StartsWithLogSwitch(const std::string& argument) {
  return argument.compare(0, 2, "/L") == 0 || argument.compare(0, 2, "/l") == 0;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void Check(std::vector<std::string> arguments, unsigned codePage) {
  standin::SetAnsiCodePage(codePage);
  arguments.insert(arguments.begin(), "C:\\Tools\\Quillmore.exe");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(arguments.size());

  LogFilePath.clear();
  const std::string parameters = BuildInstallerParameters(argc, argv.data());

  // Every argument in its order, after one space, in double quotes exactly when it holds one.
  std::string expected = "msiexec.exe";
  int lastLogSwitch = 0;
  for (int index = 1; index < argc; ++index) {
    const std::string& argument = arguments[static_cast<size_t>(index)];
    expected += ' ';
    expected += argument.find(' ') == std::string::npos ? argument : '"' + argument + '"';
    if (StartsWithLogSwitch(argument)) lastLogSwitch = index;
  }
  FUZZ_REQUIRE(parameters == expected);

  FUZZ_REQUIRE(LogFilePath.empty() == (lastLogSwitch == 0));
  if (lastLogSwitch == 0) return;
  // The last switch decides: the directory of the argument after it, or the drive's root.
  const std::string next =
      lastLogSwitch + 1 < argc ? arguments[static_cast<size_t>(lastLogSwitch) + 1] : "";
  FUZZ_REQUIRE(EndsWith(LogFilePath, LogFileName));
  const std::string directory = LogFilePath.substr(0, LogFilePath.size() - LogFileName.size());
  if (codePage == 0) {
    const size_t lastBackslash = next.rfind('\\');
    FUZZ_REQUIRE(directory == (lastBackslash == std::string::npos ? "" : next.substr(0, lastBackslash)));
  } else {
    // A double-byte trail byte may hide a backslash, never invent one.
    FUZZ_REQUIRE(directory.empty() ||
                 (next.compare(0, directory.size(), directory) == 0 && next[directory.size()] == '\\'));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments;
  if (size > 0) arguments.emplace_back();
  for (size_t at = 0; at < size; ++at) {
    if (data[at] == 0)
      arguments.emplace_back();
    else
      arguments.back() += static_cast<char>(data[at]);
  }
  Check(arguments, 0);
  Check(arguments, 932);
  return 0;
}
