// describe: the description file from the package's own data.
#include "../platform/file.h"
#include "../text/decimal.h"
#include "check_report.h"
#include "commands.h"
#include "description_text.h"
#include "exit_codes.h"
#include "file_problem.h"
#include "guid.h"
#include "package_properties.h"
#include "shown_text.h"

namespace {

// The longest package path the Windows Installer opens (MAX_PATH less its terminating zero);
// a longer one made Wine's msi.dll crash.
constexpr DWORD LongestPackagePath = MAX_PATH - 1;

// The path's length as the system completes it, or its own when that fails.
DWORD FullPathLength(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  return needed > 0 ? needed - 1 : static_cast<DWORD>(path.size());
}

// Why the file is no package worth asking the Windows Installer about, or the empty text.
std::string PackageFileProblem(const std::wstring& path) {
  const DWORD length = FullPathLength(path);
  if (length > LongestPackagePath)
    return "its full path has " + DecimalText(length) +
           " characters, and the Windows Installer opens packages of at most " +
           DecimalText(LongestPackagePath) + "; move or copy it to a shorter path";
  const std::string problem = MissingFileProblem(path);
  if (!problem.empty()) return problem;
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "it cannot be read, " + ErrorText(GetLastError());
  LARGE_INTEGER size{};
  const bool sized = GetFileSizeEx(file, &size) != FALSE;
  const DWORD error = sized ? 0 : GetLastError();
  CloseHandle(file);
  if (!sized) return "its size cannot be read, " + ErrorText(error);
  if (size.QuadPart == 0) return "it is empty, so it is no installer package";
  return "";
}

// The values describe writes, once they are found sound: GUIDs and versions are ASCII.
std::wstring PropertiesProblem(const PackageProperties& properties, std::string& upgradeCode,
                               std::string& version) {
  if (!properties.hasUpgradeCode)
    return L"it has no UpgradeCode property; Quillmore.exe finds installed versions by the "
           L"upgrade code, so it cannot serve this package";
  std::string problem = NonAsciiProblem(properties.upgradeCode);
  upgradeCode = AsciiOf(properties.upgradeCode);
  if (problem.empty()) problem = GuidProblem(upgradeCode);
  if (!problem.empty())
    return L"its UpgradeCode '" + properties.upgradeCode + L"' is no GUID: " +
           WideOfAscii(problem);
  if (!properties.hasProductVersion) return L"it has no ProductVersion property";
  problem = NonAsciiProblem(properties.productVersion);
  version = AsciiOf(properties.productVersion);
  if (problem.empty()) problem = VersionProblem(version);
  if (!problem.empty())
    return L"its ProductVersion '" + properties.productVersion + L"' is not dotted numbers: " +
           WideOfAscii(problem);
  return L"";
}

// Writes the whole text to a file that did not exist: 0 once it is written, else the error.
// A file cut short is no description file: none is better.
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

// The C runtime's wide formatting (std::to_wstring) would add a third to the tool's size.
std::wstring WideDecimal(DWORD value) {
  const std::string digits = DecimalText(value);
  return std::wstring(digits.begin(), digits.end());
}

std::string WriteProblem(DWORD error) {
  if (error == ERROR_FILE_EXISTS) return "it exists; add --force to write over it";
  return "it cannot be written, " + ErrorText(error);
}

// A new file, or one written beside the old and put in its place only once it is whole, so a
// failed write leaves the old file as it was. The file beside it gets a name of this run's
// own: a file of that name already there is someone else's, and is left alone.
std::string WriteDescriptionFile(const std::wstring& path, const std::string& text, bool force) {
  if (!force) {
    const DWORD error = WriteNewFile(path, text);
    return error == 0 ? "" : WriteProblem(error);
  }
  // Windows refuses to replace a read-only file, after the new one is written; Wine does not.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return "it is read-only; clear that first or write another file";
  const std::wstring stem = path + L"." + WideDecimal(GetCurrentProcessId()) + L".";
  std::wstring replacement;
  DWORD error = ERROR_FILE_EXISTS;
  for (unsigned attempt = 0; error == ERROR_FILE_EXISTS && attempt < 100; ++attempt) {
    replacement = stem + WideDecimal(attempt) + L".partial";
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

// Both paths name one existing file, however they are spelt.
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

}  // namespace

int RunDescribe(const ToolArguments& arguments, ToolOutput& out) {
  const std::wstring& package = arguments.operand;
  const std::wstring& output = arguments.outputFile;
  if (!arguments.outputFile.empty() && SameFile(arguments.operand, arguments.outputFile)) {
    out.errors += ErrorLine(arguments, output + L": it is the package itself; name another file.");
    return ToolFailed;
  }
  // An output file in the way is named before the package is read, and refused again when
  // it is created.
  if (!arguments.outputFile.empty() && !arguments.force &&
      GetFileAttributesW(arguments.outputFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
    out.errors += ErrorLine(arguments, output + L": it exists; add --force to write over it.");
    return ToolFailed;
  }
  std::wstring problem = WideOfAscii(PackageFileProblem(arguments.operand));
  PackageProperties properties;
  if (problem.empty()) problem = WideOfAscii(ReadPackageProperties(arguments.operand, properties));
  std::string upgradeCode;
  std::string version;
  if (problem.empty()) problem = PropertiesProblem(properties, upgradeCode, version);
  if (!problem.empty()) {
    out.errors += ErrorLine(arguments, package + L": " + problem + L".");
    return ToolFailed;
  }
  if (HasFourthField(version))
    out.errors += ErrorLine(arguments, L"warning: " + package + L": the version " +
                                           WideOfAscii(version) +
                                           L" has a fourth field; the Windows Installer ignores it "
                                           L"when it compares versions, Quillmore.exe does not.");
  // The versions installed here are ordered against this one as Quillmore.exe will order them.
  const std::string packed = PackGuid(upgradeCode);
  const CheckFindings findings =
      FindInstalledProducts(L"", packed, version, CheckDescriptionValues(packed, version));
  // Never a file the program refuses; the checks above leave none.
  if (!findings.problems.empty()) {
    out.errors += ErrorLine(arguments, package + L": " + findings.problems.front());
    return ToolFailed;
  }
  const std::wstring fieldCount = FieldCountNote(findings);
  if (!fieldCount.empty())
    out.errors += ErrorLine(arguments, L"warning: " + package + L": with the products installed "
                                       L"on this machine, " + fieldCount + L".");
  const std::string text = DescriptionFileText(packed, version);
  if (arguments.outputFile.empty()) {
    out.output += WideOfAscii(text);
    return ToolSucceeded;
  }
  problem = WideOfAscii(WriteDescriptionFile(arguments.outputFile, text, arguments.force));
  if (!problem.empty()) {
    out.errors += ErrorLine(arguments, output + L": " + problem + L".");
    return ToolFailed;
  }
  return ToolSucceeded;
}
