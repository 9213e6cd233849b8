// QuillmoreTool.exe: the command line taken apart, one command run, its output written.
#include <string>
#include <vector>

#include "../app/system_dlls.h"
#include "../platform/streams.h"
#include "commands.h"
#include "exit_codes.h"

namespace {

// False when the text did not all reach the stream: a description file cut short by a full
// disk or a closed pipe must not end with success.
bool WriteAll(FILE* stream, const std::string& text) {
  const bool written = text.empty() || fwrite(text.data(), 1, text.size(), stream) == text.size();
  return fflush(stream) == 0 && written;
}

int RunCommand(const ToolArguments& arguments, ToolOutput& out) {
  if (!arguments.usageError.empty()) return RunHelp(arguments, out);
  switch (arguments.command) {
    case ToolCommand::Describe: return RunDescribe(arguments, out);
    case ToolCommand::Pack: return RunPack(arguments, out);
    case ToolCommand::Unpack: return RunUnpack(arguments, out);
    case ToolCommand::Check: return RunCheck(arguments, out);
    case ToolCommand::Help: break;
  }
  return RunHelp(arguments, out);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  LoadDllsFromSystemDirectoryOnly();
  // The description file goes to standard output byte for byte, CR LF included.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const std::vector<std::wstring> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  ToolOutput out;
  const int exitCode = RunCommand(ParseToolArguments(arguments), out);
  const bool outputWritten = WriteAll(stdout, out.output);
  WriteAll(stderr, outputWritten ? out.errors : out.errors + "standard output could not be written whole.\r\n");
  return exitCode == ToolSucceeded && !outputWritten ? ToolFailed : exitCode;
}
