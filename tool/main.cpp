// QuillmoreTool.exe: the command line taken apart, one command run, its output written.
#include <string>
#include <vector>

#include "../app/system_dlls.h"
#include "../log/ansi_text.h"
#include "../platform/console.h"
#include "../platform/process.h"
#include "../platform/streams.h"
#include "commands.h"
#include "exit_codes.h"
#include "shown_text.h"

namespace {

// A console shows UTF-16, so a path in any language shows whole there, whatever the
// console's code page. False when the handle is no console.
bool WriteToConsole(DWORD standardHandle, const std::wstring& text, bool& written) {
  const HANDLE console = GetStdHandle(standardHandle);
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || console == nullptr || !GetConsoleMode(console, &mode))
    return false;
  written = true;
  for (size_t at = 0; at < text.size() && written;) {
    const size_t left = text.size() - at;
    DWORD count = 0;
    const DWORD chunk = static_cast<DWORD>(left < 8192 ? left : 8192);
    written =
        WriteConsoleW(console, text.data() + at, chunk, &count, nullptr) != FALSE && count > 0;
    at += count;
  }
  return true;
}

// False when the text did not all reach the stream: a description file cut short by a full
// disk or a closed pipe must not end with success. Redirected output is the ANSI code page's
// bytes, as a description file needs them.
bool WriteAll(FILE* stream, DWORD standardHandle, const std::wstring& wide) {
  bool written = false;
  if (WriteToConsole(standardHandle, wide, written)) return written;
  const std::string text = AnsiTextOf(wide);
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
    case ToolCommand::Check: return RunCheck(arguments, ReadPackageProperties, out);
    case ToolCommand::DetectionScript: return RunDetectionScript(arguments, out);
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
  ToolArguments parsed = ParseToolArguments(arguments);
  if (parsed.dryRun && !InstallerArgumentsIn(GetCommandLineW(), parsed.installerArguments))
    parsed.usageError = WideOfAscii("-- is not found in the command line as written");
  ToolOutput out;
  const int exitCode = RunCommand(parsed, out);
  const bool outputWritten = WriteAll(stdout, STD_OUTPUT_HANDLE, out.output);
  WriteAll(stderr, STD_ERROR_HANDLE,
           outputWritten
               ? out.errors
               : out.errors + WideOfAscii("standard output could not be written whole.\r\n"));
  return exitCode == ToolSucceeded && !outputWritten ? ToolFailed : exitCode;
}
