// describe: the description file from the package's own data.
#include "../platform/file.h"
#include "check_report.h"
#include "commands.h"
#include "description_text.h"
#include "exit_codes.h"
#include "guid.h"
#include "output_file.h"
#include "package_check.h"
#include "package_properties.h"
#include "shown_text.h"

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
  PackageProperties properties;
  std::wstring problem = WideOfAscii(ReadPackageProperties(arguments.operand, properties));
  PackageValues values;
  if (problem.empty()) problem = PropertiesProblem(properties, values);
  const std::string& version = values.version;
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
  const std::string packed = PackGuid(values.upgradeCode);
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
  const int written = WriteCommandText(arguments, DescriptionFileText(packed, version), out);
  // Standard output stays the description file alone where it is the file.
  if (written == ToolSucceeded && !output.empty())
    out.output += DeploymentText(package, values.productCode);
  return written;
}
