#include "package_check.h"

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

// A property as a GUID; `which` names it.
std::wstring GuidPropertyProblem(const char* which, const std::wstring& value,
                                 std::string& ascii) {
  std::string problem = NonAsciiProblem(value);
  ascii = AsciiOf(value);
  if (problem.empty()) problem = GuidProblem(ascii);
  if (problem.empty()) {
    // In braces, upper case, as the tool shows every GUID.
    ascii = UnpackCode(PackGuid(ascii));
    return L"";
  }
  return WideOfAscii(std::string("its ") + which + " '") + value +
         WideOfAscii("' is no GUID: " + problem);
}

std::string UpgradeCodeProblem(const PackageValues& package, const std::string& upgradeCode) {
  // The GUID the file's packed code stands for, in the form the package's is kept in.
  if (UnpackCode(upgradeCode) == package.upgradeCode) return "";
  const std::string packed = PackGuid(package.upgradeCode);
  const std::string fix = ", so Quillmore.exe never finds this package installed; write " +
                          packed + " instead.";
  // The GUID's digits with only its dashes removed pack as the GUID itself does.
  if (PackGuid(upgradeCode) == packed)
    return "The upgrade code " + upgradeCode + " is the package's upgrade code " +
           package.upgradeCode + " with only its dashes removed, not packed" + fix;
  return "The upgrade code " + upgradeCode + " is not the package's: its upgrade code " +
         package.upgradeCode + " packs to " + packed + fix;
}

std::string VersionMismatchProblem(const PackageValues& package,
                                   const std::string& requestedVersion) {
  const VersionOrder order = CompareVersions(package.version, requestedVersion);
  if (order == Equal) return "";
  return "The requested version " + requestedVersion + " is not the package's ProductVersion " +
         package.version + ", which Quillmore.exe orders " + (order == Newer ? "newer" : "older") +
         (OrderedByComponentCount(package.version, requestedVersion)
              ? " by its number of fields"
              : "") +
         "; write " + package.version + " instead.";
}

constexpr wchar_t PackageLabel[] = L"Package:           ";

// The package a check names: with --package, or as the command line's installation target.
struct NamedPackage {
  std::wstring path;
  bool named;  // by --package: it must be read
};

NamedPackage PackageOf(const ToolArguments& arguments) {
  if (!arguments.package.empty()) return {arguments.package, true};
  if (!arguments.dryRun) return {L"", false};
  const OperationDecision decision = DecideOperation(arguments.installerArguments);
  if (decision.operation != PackageInstallation) return {L"", false};
  return {decision.package, false};
}

}  // namespace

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
  return GuidPropertyProblem("ProductCode", properties.productCode, values.productCode);
}

std::vector<std::string> MismatchProblems(const PackageValues& package,
                                          const std::string& upgradeCode,
                                          const std::string& requestedVersion) {
  std::vector<std::string> problems;
  if (IsPackedCode(upgradeCode)) {
    const std::string problem = UpgradeCodeProblem(package, upgradeCode);
    if (!problem.empty()) problems.push_back(problem);
  }
  if (VersionProblem(requestedVersion).empty()) {
    const std::string problem = VersionMismatchProblem(package, requestedVersion);
    if (!problem.empty()) problems.push_back(problem);
  }
  return problems;
}

void ComparePackage(const ToolArguments& arguments, PackageReader read, CheckFindings& findings) {
  const NamedPackage package = PackageOf(arguments);
  if (package.path.empty()) return;
  // As msiexec resolves a relative path: against the current directory.
  const std::wstring full = FullPathOf(package.path);
  const std::wstring& path = full.empty() ? package.path : full;
  // A share the desk does not reach, a folder of the target machine: nothing to compare.
  if (!package.named && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    findings.packageLine = PackageLabel + WideOfAscii("not compared: ") + path +
                           WideOfAscii(" is not on this machine (" + ErrorText(error) + ")\r\n");
    return;
  }
  PackageProperties properties;
  const std::string unread = read(path, properties);
  if (!unread.empty()) {
    findings.packageProblemLines = L"Problem: The package " + path +
                                   WideOfAscii(" cannot be read: " + unread + ".\r\n");
    return;
  }
  PackageValues values;
  const std::wstring problem = PropertiesProblem(properties, values);
  if (!problem.empty()) {
    findings.packageProblemLines = L"Problem: The package " + path +
                                   WideOfAscii(" cannot be compared: ") + problem + L".\r\n";
    return;
  }
  findings.packageLine = PackageLabel + path +
                         WideOfAscii(": product code " + values.productCode + ", upgrade code " +
                                     values.upgradeCode + ", version " + values.version + "\r\n");
  for (const std::string& mismatch :
       MismatchProblems(values, findings.upgradeCode, findings.requestedVersion))
    findings.packageProblemLines += ShownAnsiText("Problem: " + mismatch + "\r\n");
}

std::wstring DeploymentText(const std::wstring& package, const std::string& productCode) {
  const size_t folderEnd = package.find_last_of(L"\\/:");
  std::wstring name = folderEnd == std::wstring::npos ? package : package.substr(folderEnd + 1);
  // msiexec splits its arguments at blanks and tabs.
  if (name.find_first_of(L" \t") != std::wstring::npos) name = L"\"" + name + L"\"";
  return WideOfAscii("Product code:  " + productCode + "\r\nInstall:       Quillmore.exe /i ") +
         name +
         WideOfAscii(" /qn\r\nUninstall:     Quillmore.exe /x " + productCode + " /qn\r\n");
}
