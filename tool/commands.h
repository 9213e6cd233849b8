#pragma once
#include <string>

#include "../description/description_check.h"
#include "arguments.h"
#include "package_properties.h"

// What a command writes to standard output and to standard error, CR LF line ends, as the
// tool shows text (shown_text.h).
struct ToolOutput {
  std::wstring output;
  std::wstring errors;
};

// Each returns the tool's exit code.
int RunHelp(const ToolArguments& arguments, ToolOutput& out);
int RunVersion(ToolOutput& out);
int RunPack(const ToolArguments& arguments, ToolOutput& out);
int RunUnpack(const ToolArguments& arguments, ToolOutput& out);
// check and detection-script read a package named by --package, or check -- ARGUMENTS's, with
// `read` (ReadPackageProperties on Windows).
int RunCheck(const ToolArguments& arguments, PackageReader read, ToolOutput& out);
// Windows only: it reads the package through the Windows Installer.
int RunDescribe(const ToolArguments& arguments, ToolOutput& out);
// Windows only, as it may write a file.
int RunDetectionScript(const ToolArguments& arguments, ToolOutput& out);

// The description file a command names, or the one beside the tool, with its two values as
// Quillmore.exe reads them and its verdict on them.
struct DescriptionValues {
  std::wstring path;
  std::string upgradeCode;
  std::string requestedVersion;
  DescriptionVerdict verdict;
};
// False, with the reason after `prefix` on standard error, when it cannot be read.
bool ReadDescriptionValues(const ToolArguments& arguments, const std::wstring& prefix,
                           DescriptionValues& values, ToolOutput& out);

// detection-script's description file, read as check reads it: exit code 0 when check finds no
// problem; else check's exit code, with its reason or its "Problem:" lines on standard error.
int ReadScriptValues(const ToolArguments& arguments, PackageReader read, DescriptionValues& values,
                     ToolOutput& out);

// "QuillmoreTool <command>: <message>" with its line end.
std::wstring ErrorLine(const ToolArguments& arguments, const std::wstring& message);
