/*
 * Explains in words why a path cannot be read as a file, from its attributes alone, without
 * opening it.
 */
#include "file_problem.h"

#include "../platform/file.h"
#include "../platform/process.h"
#include "../platform/registry.h"
#include "../text/decimal.h"

std::string ErrorText(std::uint32_t error) { return "error " + DecimalText(error); }

std::string MissingFileProblem(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Fetched directly after the failed call, as a later system call may overwrite it.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return "no such file";
    return "it cannot be reached, " + ErrorText(error);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "it is a directory";
  return "";
}
