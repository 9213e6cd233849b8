#include "detection_script.h"

#include "guid.h"
#include "shown_text.h"

namespace {

// @PACKED@, @GUID@, @VERSION@ and @TOOL@ are filled in. Windows PowerShell 5.1 lacks the
// newer operators (?:, ??, ?., && and || between pipelines), so the script uses none.
constexpr char Template[] = R"ps1(# Detection rule for Intune and Configuration Manager, written by QuillmoreTool @TOOL@
# (detection-script). Upgrade code @GUID@ (packed: @PACKED@),
# requested version @VERSION@.
#
# Decides as Quillmore.exe does on this machine. The requested version or a newer one
# installed: one line on standard output, exit code 0; neither: no output, exit code 0; a
# registry error: one line on standard error, exit code 1. Reads the registry only, in its
# 64-bit view. Needs Windows PowerShell 5.1 or later.
#
# Intune: Detection rules, "Use a custom detection script", upload this file.
# Configuration Manager: Detection Method, "Use a custom script to detect the presence of
# this deployment type", PowerShell; with the client setting "PowerShell execution policy"
# at its default, All Signed, sign this file first (Set-AuthenticodeSignature).

Set-StrictMode -Version 2.0
$ErrorActionPreference = 'Stop'

$UpgradeCode = '@PACKED@'
$RequestedVersion = '@VERSION@'
$ProductsKey = 'SOFTWARE\Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18\Products\'

#region registry
# All registry reads. The 64-bit view: a 32-bit PowerShell reads what Quillmore.exe reads.

# The value names of the key HKLM\<Path>, or $null when the key is missing.
function Get-RegistryValueNames {
    param([string]$Path)
    $machine = [Microsoft.Win32.RegistryKey]::OpenBaseKey('LocalMachine', 'Registry64')
    try {
        $key = $machine.OpenSubKey($Path)
        if ($null -eq $key) { return $null }
        try {
            # The comma keeps a key without values from giving $null.
            return , $key.GetValueNames()
        } finally {
            $key.Close()
        }
    } finally {
        $machine.Close()
    }
}

# The value's data as the registry holds it, or $null when it is missing.
function Get-RegistryValue {
    param([string]$Path, [string]$Name)
    $machine = [Microsoft.Win32.RegistryKey]::OpenBaseKey('LocalMachine', 'Registry64')
    try {
        $key = $machine.OpenSubKey($Path)
        if ($null -eq $key) { return $null }
        try {
            return , $key.GetValue($Name, $null, 'DoNotExpandEnvironmentNames')
        } finally {
            $key.Close()
        }
    } finally {
        $machine.Close()
    }
}
#endregion registry

# Quillmore.exe reads names and data in the ANSI code page.
$Ansi = [System.Text.Encoding]::GetEncoding(0)

# The bytes Quillmore.exe reads for a DisplayVersion of any type, up to the first zero;
# $null when they overflow its 2000-byte buffer (the read fails).
function ConvertTo-ProgramText {
    param($Data)
    if ($Data -is [string]) {
        $bytes = $Ansi.GetBytes($Data + [char]0)
    } elseif ($Data -is [string[]]) {
        $bytes = $Ansi.GetBytes(($Data -join [char]0) + [char]0 + [char]0)
    } elseif ($Data -is [int] -or $Data -is [long]) {
        $bytes = [System.BitConverter]::GetBytes($Data)
    } else {
        $bytes = [byte[]]$Data
    }
    if ($bytes.Length -gt 2000) { return $null }
    $end = [System.Array]::IndexOf($bytes, [byte]0)
    if ($end -lt 0) { $end = $bytes.Length }
    $text = New-Object byte[] $end
    [System.Array]::Copy($bytes, $text, $end)
    return , $text
}

# A component's value: ASCII white space skipped, a sign, ASCII digits, held to 32 bits.
function Get-ComponentValue {
    param([byte[]]$Text, [int]$From, [int]$To)
    $at = $From
    while ($at -lt $To -and ($Text[$at] -eq 32 -or ($Text[$at] -ge 9 -and $Text[$at] -le 13))) {
        $at++
    }
    $negative = $false
    if ($at -lt $To -and ($Text[$at] -eq 43 -or $Text[$at] -eq 45)) {
        $negative = $Text[$at] -eq 45
        $at++
    }
    $limit = [long]2147483647
    if ($negative) { $limit = [long]2147483648 }
    $magnitude = [long]0
    while ($at -lt $To -and $Text[$at] -ge 48 -and $Text[$at] -le 57) {
        $magnitude = [System.Math]::Min($magnitude * 10 + ($Text[$at] - 48), $limit)
        $at++
    }
    if ($negative) { return -$magnitude }
    return $magnitude
}

# The values of a version's components; a dot in the first place belongs to the first.
function Get-VersionValues {
    param([byte[]]$Text)
    $values = [System.Collections.Generic.List[long]]::new()
    $start = 0
    for ($at = 1; $at -lt $Text.Length; $at++) {
        if ($Text[$at] -eq 46) {
            $values.Add((Get-ComponentValue $Text $start $at))
            $start = $at + 1
        }
    }
    $values.Add((Get-ComponentValue $Text $start $Text.Length))
    return , $values.ToArray()
}

# -1, 0 or 1: older, the same, newer. The first of the shared components that differs
# decides; when they are all equal, fewer components are older.
function Compare-Version {
    param([long[]]$First, [long[]]$Second)
    $shared = [System.Math]::Min($First.Length, $Second.Length)
    for ($at = 0; $at -lt $shared; $at++) {
        if ($First[$at] -ne $Second[$at]) { return [System.Math]::Sign($First[$at] - $Second[$at]) }
    }
    return [System.Math]::Sign($First.Length - $Second.Length)
}

# A product code as a GUID when it is a packed code, else as it stands.
function Get-ProductShown {
    param([string]$Code)
    if ($Code -cnotmatch '\A[0-9A-Fa-f]{32}\z') { return $Code }
    $digits = $Code.ToUpperInvariant()
    $reordered = ''
    foreach ($group in @(@(0, 8), @(8, 4), @(12, 4))) {
        for ($at = $group[0] + $group[1] - 1; $at -ge $group[0]; $at--) { $reordered += $digits[$at] }
    }
    for ($at = 16; $at -lt 32; $at += 2) { $reordered += [string]$digits[$at + 1] + $digits[$at] }
    return '{' + $reordered.Substring(0, 8) + '-' + $reordered.Substring(8, 4) + '-' +
        $reordered.Substring(12, 4) + '-' + $reordered.Substring(16, 4) + '-' +
        $reordered.Substring(20) + '}'
}

# Quillmore.exe's walk: the products in the registry's order, an unreadable DisplayVersion
# counted as the empty text, ended by the first newer version.
function Find-InstalledVersion {
    $requested = Get-VersionValues $Ansi.GetBytes($RequestedVersion)
    $upgradeKey = 'SOFTWARE\Classes\Installer\UpgradeCodes\' + $UpgradeCode
    $result = @{ Line = $null; Failure = $null }
    try {
        $codes = Get-RegistryValueNames -Path $upgradeKey
    } catch {
        $result.Failure = "HKEY_LOCAL_MACHINE\$upgradeKey could not be read: " + $_.Exception.Message
        return $result
    }
    if ($null -eq $codes) { return $result }
    foreach ($name in $codes) {
        $code = $Ansi.GetString($Ansi.GetBytes($name))
        $path = $ProductsKey + $code + '\InstallProperties'
        try {
            $names = Get-RegistryValueNames -Path $path
        } catch {
            if ($null -eq $result.Failure) {
                $result.Failure = "HKEY_LOCAL_MACHINE\$path could not be read: " + $_.Exception.Message
            }
            continue
        }
        if ($null -eq $names) { continue }
        $version = $null
        try {
            $data = Get-RegistryValue -Path $path -Name 'DisplayVersion'
            if ($null -ne $data) { $version = ConvertTo-ProgramText $data }
        } catch {
            if ($null -eq $result.Failure) {
                $result.Failure = "the DisplayVersion of HKEY_LOCAL_MACHINE\$path could not be read: " +
                    $_.Exception.Message
            }
        }
        $shown = '(no version)'
        if ($null -eq $version) {
            $version = New-Object byte[] 0
        } elseif ($version.Length -eq 0) {
            $shown = '(empty)'
        } else {
            $shown = $Ansi.GetString($version)
        }
        $order = Compare-Version (Get-VersionValues $version) $requested
        $installed = 'Installed: ' + (Get-ProductShown $code) + ' ' + $shown
        if ($order -gt 0) {
            $result.Line = $installed + ', newer than ' + $RequestedVersion
            return $result
        }
        if ($order -eq 0 -and $null -eq $result.Line) {
            $result.Line = $installed + ', the requested version'
        }
    }
    return $result
}

try {
    $found = Find-InstalledVersion
} catch {
    $found = @{ Line = $null; Failure = 'the detection failed: ' + $_.Exception.Message }
}
if ($null -ne $found.Line) {
    [System.Console]::Out.WriteLine($found.Line)
    exit 0
}
if ($null -ne $found.Failure) {
    [System.Console]::Error.WriteLine('cannot decide: ' + ($found.Failure -replace '\s+', ' '))
    exit 1
}
exit 0
)ps1";

std::string Replaced(std::string text, const std::string& placeholder, const std::string& value) {
  for (size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
  return text;
}

}  // namespace

std::string DetectionScriptText(const std::string& packedUpgradeCode, const std::string& version) {
  std::string text = Replaced(Template, "@PACKED@", packedUpgradeCode);
  text = Replaced(text, "@GUID@", UnpackCode(packedUpgradeCode));
  text = Replaced(text, "@VERSION@", version);
  return WithCrLf(Replaced(text, "@TOOL@", QUILLMORE_VERSION));
}
