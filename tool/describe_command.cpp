// describe: the description file from the package's own data.
#include "../platform/file.h"
#include "../text/decimal.h"
#include "check_report.h"
#include "commands.h"
#include "description_text.h"
#include "exit_codes.h"
#include "file_problem.h"
#include "guid.h"
#include "output_file.h"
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
    return WideOfAscii(
        "it has no UpgradeCode property; Quillmore.exe finds installed versions by the "
        "upgrade code, so it cannot serve this package");
  std::string problem = NonAsciiProblem(properties.upgradeCode);
  upgradeCode = AsciiOf(properties.upgradeCode);
  if (problem.empty()) problem = GuidProblem(upgradeCode);
  if (!problem.empty())
    return WideOfAscii("its UpgradeCode '") + properties.upgradeCode +
           WideOfAscii("' is no GUID: " + problem);
  if (!properties.hasProductVersion) return WideOfAscii("it has no ProductVersion property");
  problem = NonAsciiProblem(properties.productVersion);
  version = AsciiOf(properties.productVersion);
  if (problem.empty()) problem = VersionProblem(version);
  if (!problem.empty())
    return WideOfAscii("its ProductVersion '") + properties.productVersion +
           WideOfAscii("' is not one to four dotted numbers: " + problem);
  return L"";
}

}  // namespace

int RunDescribe(const ToolArguments& arguments, ToolOutput& out) {
  const std::wstring& package = arguments.operand;
  const std::wstring& output = arguments.outputFile;
  if (!arguments.outputFile.empty() && SameFile(arguments.operand, arguments.outputFile)) {
    out.errors += ErrorLine(arguments,
                            output + WideOfAscii(": it is the package itself; name another file."));
    return ToolFailed;
  }
  // An output file in the way is named before the package is read, and refused again when
  // it is created.
  if (!arguments.outputFile.empty() && !arguments.force &&
      GetFileAttributesW(arguments.outputFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
    out.errors +=
        ErrorLine(arguments, output + WideOfAscii(": it exists; add --force to write over it."));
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
    out.errors += ErrorLine(arguments, L"warning: " + package +
                                           WideOfAscii(": the version " + version +
                                                       " has a fourth field; the Windows Installer "
                                                       "ignores it when it compares versions, "
                                                       "Quillmore.exe does not."));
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
    out.errors += ErrorLine(arguments, L"warning: " + package +
                                           WideOfAscii(": with the products installed on this "
                                                       "machine, ") +
                                           fieldCount + L".");
  return WriteCommandText(arguments, DescriptionFileText(packed, version), out);
}
