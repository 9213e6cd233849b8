// QuillmoreTool.exe: the command line taken apart, one command run, its output written.
#include <string>
#include <vector>

#include "../platform/console.h"
#include "../platform/streams.h"
#include "commands.h"
#include "exit_codes.h"

namespace {

// A console shows UTF-16: the ANSI text's bytes would be read in the console's own code
// page, which is another (the OEM one) on most systems. False when it is no console.
bool WriteToConsole(DWORD standardHandle, const std::string& text, bool& written) {
  const HANDLE console = GetStdHandle(standardHandle);
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || console == nullptr || !GetConsoleMode(console, &mode))
    return false;
  written = true;
  if (text.empty()) return true;
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<size_t>(needed > 0 ? needed : 0), L'\0');
  if (needed <= 0 ||
      MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), needed) != needed) {
    written = false;
    return true;
  }
  for (size_t at = 0; at < wide.size() && written;) {
    DWORD count = 0;
    const DWORD chunk = static_cast<DWORD>(wide.size() - at < 8192 ? wide.size() - at : 8192);
    written = WriteConsoleW(console, wide.data() + at, chunk, &count, nullptr) != FALSE && count > 0;
    at += count;
  }
  return true;
}

// False when the text did not all reach the stream: a description file cut short by a full
// disk or a closed pipe must not end with success. Redirected output gets the bytes as they
// are.
bool WriteAll(FILE* stream, DWORD standardHandle, const std::string& text) {
  bool written = false;
  if (WriteToConsole(standardHandle, text, written)) return written;
  written = text.empty() || fwrite(text.data(), 1, text.size(), stream) == text.size();
  return fflush(stream) == 0 && written;
}

int RunCommand(const ToolArguments& arguments, ToolOutput& out) {
  if (!arguments.usageError.empty()) return RunHelp(arguments, out);
  switch (arguments.command) {
    case ToolCommand::Version: return RunVersion(out);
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
  // The description file goes to standard output byte for byte, CR LF included.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const std::vector<std::wstring> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  ToolOutput out;
  const int exitCode = RunCommand(ParseToolArguments(arguments), out);
  const bool outputWritten = WriteAll(stdout, STD_OUTPUT_HANDLE, out.output);
  WriteAll(stderr, STD_ERROR_HANDLE,
           outputWritten ? out.errors
                         : out.errors + "standard output could not be written whole.\r\n");
  return exitCode == ToolSucceeded && !outputWritten ? ToolFailed : exitCode;
}
