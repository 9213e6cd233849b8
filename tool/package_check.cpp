/*
 * Checks an installer package's properties and compares them with the description file's upgrade
 * code and version, giving finished report lines. ComparePackage leads: it picks the package,
 * calls the reader it was handed, has PropertiesProblem turn the raw properties into
 * PackageValues, and only then lets MismatchProblemLines compare. Problems travel as text, where
 * empty means none, and a step relies on the one before having returned empty. DeploymentText
 * stands apart and formats the commands for installing and uninstalling.
 */
#include "package_check.h"

#include <initializer_list>
#include <string_view>

#include "../app/installer_operation.h"
#include "../app/paths.h"
#include "../detection/version_compare.h"
#include "../platform/file.h"
#include "../platform/process.h"
#include "description_text.h"
#include "file_problem.h"
#include "guid.h"
#include "shown_text.h"

namespace {

// The pieces one after the other, built in one text: a chain of + makes a temporary for each
// piece, and the tool's size is bounded.
template <typename Char>
std::basic_string<Char> Joined(std::initializer_list<std::basic_string_view<Char>> pieces) {
  // The pieces are views, often of temporaries in the caller's braces. Those live until the
  // calling statement ends, and the result holds its own copy of the characters.
  std::basic_string<Char> text;
  for (const std::basic_string_view<Char> piece : pieces) text.append(piece);
  return text;
}

// A property as a GUID; `which` names it.
std::wstring GuidPropertyProblem(const char* which, const std::wstring& value,
                                 std::string& ascii) {
  // The ASCII test comes first, and GuidProblem runs only when it passes. `ascii` is set either
  // way, so after a problem it holds text that must not be used.
  std::string problem = NonAsciiProblem(value);
  ascii = AsciiOf(value);
  if (problem.empty()) problem = GuidProblem(ascii);
  if (problem.empty()) {
    // In braces, upper case, as the tool shows every GUID.
    ascii = UnpackCode(PackGuid(ascii));
    return L"";
  }
  // Quotes the wide original rather than `ascii`, so the message shows the value as the package
  // has it.
  return Joined<wchar_t>({L"its ", WideOfAscii(which), L" '", value, L"' is no GUID: ",
                          WideOfAscii(problem)});
}

// Needs 32 hexadecimal digits in `upgradeCode`, which the caller checks. For the package's
// {12345678-1234-1234-1234-123456789ABC} the file should hold 8765432143214321214321436587A9CB;
// 12345678123412341234123456789ABC gets the message about removed dashes.
std::string UpgradeCodeProblem(const PackageValues& package, const std::string& upgradeCode) {
  // The GUID the file's packed code stands for, in the form the package's is kept in.
  if (UnpackCode(upgradeCode) == package.upgradeCode) return "";
  const std::string packed = PackGuid(package.upgradeCode);
  // The GUID's digits with only its dashes removed pack as the GUID itself does.
  const bool dashesRemoved = PackGuid(upgradeCode) == packed;
  return Joined<char>({"The upgrade code ", upgradeCode,
                       dashesRemoved ? " is the package's upgrade code "
                                     : " is not the package's: its upgrade code ",
                       package.upgradeCode,
                       dashesRemoved ? " with only its dashes removed, not packed" : " packs to ",
                       dashesRemoved ? "" : packed,
                       ", so Quillmore.exe never finds this package installed; write ", packed,
                       " instead."});
}

std::string VersionMismatchProblem(const PackageValues& package,
                                   const std::string& requestedVersion) {
  // The package's version is the first argument, so Newer means the package is ahead of the file.
  // The message's "newer" or "older" describes the package in the same way.
  const VersionOrder order = CompareVersions(package.version, requestedVersion);
  if (order == Equal) return "";
  return Joined<char>({"The requested version ", requestedVersion,
                       " is not the package's ProductVersion ", package.version,
                       ", which Quillmore.exe orders ", order == Newer ? "newer" : "older",
                       OrderedByComponentCount(package.version, requestedVersion)
                           ? " by its number of fields"
                           : "",
                       "; write ", package.version, " instead."});
}

constexpr wchar_t PackageLabel[] = L"Package:           ";

// The package a check names: with --package, or as the command line's installation target.
struct NamedPackage {
  // As given on the command line, possibly relative; empty when there is no package to compare.
  std::wstring path;
  bool named;  // by --package: it must be read
};

// --package wins over a package named after --, and only it sets `named`.
NamedPackage PackageOf(const ToolArguments& arguments) {
  if (!arguments.package.empty()) return {arguments.package, true};
  return {arguments.dryRun ? InstallationPackage(arguments.installerArguments) : L"", false};
}

}  // namespace

// Stops at the first problem, in the order upgrade code, version, product code. `values` may then
// be partly filled, so use it only after an empty result.
std::wstring PropertiesProblem(const PackageProperties& properties, PackageValues& values) {
  if (!properties.hasUpgradeCode)
    return WideOfAscii(
        "it has no UpgradeCode property; Quillmore.exe finds installed versions by the "
        "upgrade code, so it cannot serve this package");
  std::wstring problem = GuidPropertyProblem("UpgradeCode", properties.upgradeCode,
                                             values.upgradeCode);
  if (!problem.empty()) return problem;
  if (!properties.hasProductVersion) return WideOfAscii("it has no ProductVersion property");
  std::string versionProblem = NonAsciiProblem(properties.productVersion);
  values.version = AsciiOf(properties.productVersion);
  if (versionProblem.empty()) versionProblem = VersionProblem(values.version);
  if (!versionProblem.empty())
    return WideOfAscii("its ProductVersion '") + properties.productVersion +
           WideOfAscii("' is not one to four dotted numbers: " + versionProblem);
  // Its uninstall command names it.
  if (!properties.hasProductCode) return WideOfAscii("it has no ProductCode property");
  // The last check's answer is the answer of the whole function: empty here means all three values
  // are filled.
  return GuidPropertyProblem("ProductCode", properties.productCode, values.productCode);
}

std::string MismatchProblemLines(const PackageValues& package, const std::string& upgradeCode,
                                 const std::string& requestedVersion) {
  std::string lines;
  // Both texts are made before the loop starts, and each comparison runs only on a well-formed
  // value of the file. A malformed version thus yields no line here, while the upgrade code is
  // still compared.
  for (const std::string& problem :
       {IsPackedCode(upgradeCode) ? UpgradeCodeProblem(package, upgradeCode) : "",
        VersionProblem(requestedVersion).empty()
            ? VersionMismatchProblem(package, requestedVersion)
            : ""})
    if (!problem.empty()) lines.append("Problem: ").append(problem).append("\r\n");
  return lines;
}

// Reads the findings' upgradeCode and requestedVersion, so those must be filled before the call.
void ComparePackage(const ToolArguments& arguments, PackageReader read, CheckFindings& findings) {
  const NamedPackage package = PackageOf(arguments);
  if (package.path.empty()) return;
  // As msiexec resolves a relative path: against the current directory.
  const std::wstring full = FullPathOf(package.path);
  const std::wstring& path = full.empty() ? package.path : full;
  // A share the desk does not reach, a folder of the target machine: nothing to compare.
  if (!package.named && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // Taken at once, before building the message can make system calls that change the last error.
    const DWORD error = GetLastError();
    findings.packageLine =
        Joined<wchar_t>({PackageLabel, L"not compared: ", path, L" is not on this machine (",
                         WideOfAscii(ErrorText(error)), L")\r\n"});
    return;
  }
  PackageProperties properties;
  const std::string unread = read(path, properties);
  PackageValues values;
  const std::wstring problem =
      unread.empty() ? PropertiesProblem(properties, values) : WideOfAscii(unread);
  if (!problem.empty()) {
    // Only the problem is reported: packageLine stays as it was, since the values are not fit to
    // show.
    findings.packageProblemLines =
        Joined<wchar_t>({L"Problem: The package ", path,
                         unread.empty() ? L" cannot be compared: " : L" cannot be read: ",
                         problem, L".\r\n"});
    return;
  }
  findings.packageLine = Joined<wchar_t>(
      {PackageLabel, path,
       WideOfAscii(Joined<char>({": product code ", values.productCode, ", upgrade code ",
                                 values.upgradeCode, ", version ", values.version, "\r\n"}))});
  findings.packageProblemLines = ShownAnsiText(
      MismatchProblemLines(values, findings.upgradeCode, findings.requestedVersion));
}

std::wstring DeploymentText(const std::wstring& package, const std::string& productCode) {
  // The name starts after the last separator, a drive's colon included: "C:\out\app 1.msi" gives
  // folderEnd 6 and the name "app 1.msi", which gets quotes for its blank. Without a separator the
  // whole text is the name.
  const size_t folderEnd = package.find_last_of(L"\\/:");
  const std::wstring_view name =
      std::wstring_view(package).substr(folderEnd == std::wstring::npos ? 0 : folderEnd + 1);
  // msiexec splits its arguments at blanks and tabs.
  const std::wstring_view quote = name.find_first_of(L" \t") == name.npos ? L"" : L"\"";
  const std::wstring code = WideOfAscii(productCode);
  return Joined<wchar_t>({L"Product code:  ", code, L"\r\nInstall:       Quillmore.exe /i ", quote,
                          name, quote, L" /qn\r\nUninstall:     Quillmore.exe /x ", code,
                          L" /qn\r\n"});
}
