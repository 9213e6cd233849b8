#pragma once
#include <string>

// The detection script for deployment systems (Windows PowerShell 5.1 or later) for a
// description file's packed upgrade code and requested version, both as Quillmore.exe
// accepts them: installed, as Quillmore.exe decides, when it writes one line. ASCII, CR LF
// line ends. All its registry reads lie between the lines "#region registry" and
// "#endregion registry", which the tests replace.
std::string DetectionScriptText(const std::string& packedUpgradeCode, const std::string& version);
