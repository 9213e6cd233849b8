#include "output_file.h"

#include "../platform/file.h"
#include "../text/decimal.h"
#include "exit_codes.h"
#include "file_problem.h"
#include "shown_text.h"

namespace {

// Writes the whole text to a file that did not exist: 0 once it is written, else the error.
// A file cut short is no file of its kind: none is better.
DWORD WriteNewFile(const std::wstring& path, const std::string& text) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD written = 0;
  const bool wrote =
      WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != FALSE;
  // A write that ends early without an error ran out of room.
  DWORD error = !wrote ? GetLastError() : written != text.size() ? ERROR_HANDLE_DISK_FULL : 0;
  const bool closed = CloseHandle(file) != FALSE;
  if (error == 0 && !closed) error = GetLastError();
  if (error != 0) DeleteFileW(path.c_str());
  return error;
}

std::string WriteProblem(DWORD error) {
  if (error == ERROR_FILE_EXISTS) return "it exists; add --force to write over it";
  return "it cannot be written, " + ErrorText(error);
}

}  // namespace

// The file beside it gets a name of this run's own: a file of that name already there is
// someone else's, and is left alone.
std::string WriteOutputFile(const std::wstring& path, const std::string& text, bool force) {
  if (!force) {
    const DWORD error = WriteNewFile(path, text);
    return error == 0 ? "" : WriteProblem(error);
  }
  // Windows refuses to replace a read-only file, after the new one is written; Wine does not.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return "it is read-only; clear that first or write another file";
  const std::wstring stem = path + L"." + WideOfAscii(DecimalText(GetCurrentProcessId())) + L".";
  std::wstring replacement;
  DWORD error = ERROR_FILE_EXISTS;
  for (unsigned attempt = 0; error == ERROR_FILE_EXISTS && attempt < 100; ++attempt) {
    replacement = stem + WideOfAscii(DecimalText(attempt)) + L".partial";
    error = WriteNewFile(replacement, text);
  }
  if (error != 0) return "the new file beside it could not be written, " + ErrorText(error);
  if (MoveFileExW(replacement.c_str(), path.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE)
    return "";
  error = GetLastError();
  DeleteFileW(replacement.c_str());
  return "it cannot be replaced, " + ErrorText(error);
}

int WriteCommandText(const ToolArguments& arguments, const std::string& text, ToolOutput& out) {
  if (arguments.outputFile.empty()) {
    out.output += WideOfAscii(text);
    return ToolSucceeded;
  }
  const std::string problem = WriteOutputFile(arguments.outputFile, text, arguments.force);
  if (problem.empty()) return ToolSucceeded;
  out.errors += ErrorLine(arguments, arguments.outputFile + L": " + WideOfAscii(problem) + L".");
  return ToolFailed;
}

bool SameFile(const std::wstring& first, const std::wstring& second) {
  BY_HANDLE_FILE_INFORMATION identities[2];
  const std::wstring* paths[] = {&first, &second};
  for (int at = 0; at < 2; ++at) {
    const HANDLE file = CreateFileW(paths[at]->c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, &identities[at]) != FALSE;
    CloseHandle(file);
    if (!known) return false;
  }
  return identities[0].dwVolumeSerialNumber == identities[1].dwVolumeSerialNumber &&
         identities[0].nFileIndexHigh == identities[1].nFileIndexHigh &&
         identities[0].nFileIndexLow == identities[1].nFileIndexLow;
}
