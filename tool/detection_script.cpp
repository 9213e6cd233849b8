/*
 * Writes a PowerShell script by filling placeholders in one template; the C++ here reads no
 * registry and checks no value. In the script, Find-InstalledVersion parses the requested version,
 * takes the value names of the upgrade code's key and hands them one by one to Read-Product, which
 * fetches the product's DisplayVersion and has ConvertTo-ProgramText turn it into bytes.
 * Get-VersionValues makes numbers of those bytes and Compare-Version orders them. A newer version
 * ends the walk at once, an equal one is kept while the walk goes on, and a read failure is kept
 * too but counts only when no line was found.
 */
#include "detection_script.h"

#include "guid.h"
#include "shown_text.h"

namespace {

// @PACKED@, @GUID@, @VERSION@ and @TOOL@ are filled in. Windows PowerShell 5.1 lacks the
// newer operators (?:, ??, ?., && and || between pipelines), so the script uses none; and
// it runs in ConstrainedLanguage mode too, so .NET's classes appear only where it asks
// $FullLanguage.
constexpr char Template[] = R"ps1(# Detection rule for Intune and Configuration Manager, written by QuillmoreTool @TOOL@
# (detection-script). Upgrade code @GUID@ (packed: @PACKED@),
# requested version @VERSION@.
#
# It decides as Quillmore.exe decides on this machine with that description file: it reads
# HKLM\SOFTWARE\Classes\Installer\UpgradeCodes\<packed code> and each product's
# DisplayVersion in ...\Installer\UserData\S-1-5-18\Products, in the 64-bit registry view,
# and orders the versions as Quillmore.exe orders them. The requested version or a newer one
# installed: one line on standard output, exit code 0. Neither: no output, exit code 0. Where
# it cannot read the registry as Quillmore.exe reads it: one line "cannot decide: <why>" on
# standard error, exit code 1. It reads the registry only. Needs Windows PowerShell 5.1 or
# later, in FullLanguage mode or in the ConstrainedLanguage mode that an application-control
# policy (WDAC, AppLocker) sets for scripts it does not trust.
#
# Intune, Win32 app, Detection rules: "Use a custom detection script", upload this file; "Run
# script as 32-bit process": No. Configuration Manager, deployment type, Detection Method:
# "Use a custom script to detect the presence of this deployment type", Script type
# PowerShell, open this file. Its client setting "PowerShell execution policy" (All Signed by
# default) runs only a signed script: sign it with Set-AuthenticodeSignature, or set that
# policy to Bypass.

Set-StrictMode -Version 2.0
$ErrorActionPreference = 'Stop'

$UpgradeCode = '@PACKED@'
$RequestedVersion = '@VERSION@'
$ProductsKey = 'SOFTWARE\Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18\Products\'

# ConstrainedLanguage mode calls methods of PowerShell's core types only (string, arrays,
# hash tables): no .NET encodings, no [Console], no registry classes. There the script reads
# through cmdlets, converts text itself and writes through PowerShell's streams; whatever
# differs by language mode asks this.
$FullLanguage = $ExecutionContext.SessionState.LanguageMode -eq 'FullLanguage'

# The code page of the ANSI texts Quillmore.exe reads: 0 is the system's ANSI code page.
$AnsiCodePage = 0

#region registry
# Every registry read of the script, below HKEY_LOCAL_MACHINE and in its 64-bit view, where
# Quillmore.exe reads (32-bit Windows has that view alone). FullLanguage mode reads through
# .NET's RegistryKey: it opens the 64-bit view from a 32-bit PowerShell too, and gives
# REG_EXPAND_SZ data as stored. ConstrainedLanguage mode refuses RegistryKey's methods, so
# there the registry provider's cmdlets read: in the process's own view (the script does not
# decide from a 32-bit PowerShell in that mode), and REG_EXPAND_SZ data with its %NAME%
# references expanded, as the provider gives it.

# The value names of the key HKLM\<Path>, or $null when the key is missing.
function Get-RegistryValueNames {
    param([string]$Path)
    if ($FullLanguage) {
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
    try {
        $key = Get-Item -LiteralPath ('Registry::HKEY_LOCAL_MACHINE\' + $Path)
    } catch {
        if ($_.FullyQualifiedErrorId -like 'PathNotFound,*') { return $null }
        throw
    }
    # The provider names the unnamed value "(default)". It closes the key when the key is
    # collected: ConstrainedLanguage mode cannot call Close.
    return , [string[]]$key.Property
}

# The value's data as .NET types it (string, string[], int, long, byte[]), or $null when the
# value is missing or of a type .NET does not read (REG_LINK, REG_RESOURCE_LIST and the like).
function Get-RegistryValue {
    param([string]$Path, [string]$Name)
    if ($FullLanguage) {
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
    $names = Get-RegistryValueNames -Path $Path
    if ($null -eq $names -or $names -notcontains $Name) { return $null }
    return , (Get-ItemPropertyValue -LiteralPath ('Registry::HKEY_LOCAL_MACHINE\' + $Path) -Name $Name)
}
#endregion registry

# A text's bytes in the ANSI code page, as Quillmore.exe reads names and data through the
# registry's ANSI functions. Without .NET's encodings only ASCII is converted, which every
# ANSI code page keeps as it is; any other character leaves the script undecided.
function ConvertTo-AnsiBytes {
    param([string]$Text)
    if ($FullLanguage) {
        return , [System.Text.Encoding]::GetEncoding($AnsiCodePage).GetBytes($Text)
    }
    $characters = $Text.ToCharArray()
    foreach ($character in $characters) {
        if ([int]$character -gt 127) {
            throw ('it holds U+{0:X4}, and ConstrainedLanguage mode converts only ASCII ' +
                'to the ANSI code page') -f [int]$character
        }
    }
    return , [byte[]]$characters
}

# The text of ANSI bytes; in ConstrainedLanguage mode ASCII bytes only, as above.
function ConvertFrom-AnsiBytes {
    param([byte[]]$Bytes)
    if ($FullLanguage) {
        return [System.Text.Encoding]::GetEncoding($AnsiCodePage).GetString($Bytes)
    }
    foreach ($byte in $Bytes) {
        if ($byte -gt 127) {
            throw ('it holds the byte 0x{0:X2}, and ConstrainedLanguage mode converts only ' +
                'ASCII from the ANSI code page') -f $byte
        }
    }
    return -join [char[]]$Bytes
}

# The bytes of a number as the registry stores it: $Count of them, the lowest first.
function Get-LittleEndianBytes {
    param([long]$Value, [int]$Count)
    return , [byte[]]@(for ($at = 0; $at -lt $Count; $at++) {
        ($Value -shr (8 * $at)) -band 255
    })
}

# The bytes Quillmore.exe reads for a DisplayVersion of any type, up to the first zero;
# $null when they overflow its 2000-byte buffer (the read fails).
function ConvertTo-ProgramText {
    param($Data)
    if ($Data -is [string]) {
        $bytes = ConvertTo-AnsiBytes ($Data + [char]0)
    } elseif ($Data -is [string[]]) {
        $bytes = ConvertTo-AnsiBytes (($Data -join [char]0) + [char]0 + [char]0)
    } elseif ($Data -is [int]) {
        $bytes = Get-LittleEndianBytes $Data 4
    } elseif ($Data -is [long]) {
        $bytes = Get-LittleEndianBytes $Data 8
    } else {
        $bytes = [byte[]]$Data
    }
    if ($bytes.Length -gt 2000) { return $null }
    return , [byte[]]@(for ($at = 0; $at -lt $bytes.Length -and $bytes[$at] -ne 0; $at++) {
        $bytes[$at]
    })
}

# A component's value as Quillmore.exe takes it: blanks (its six ASCII white-space
# characters) skipped, a sign, the ASCII digits that follow, held to the 32-bit range.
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
        # Held at the limit, it cannot grow past what a long holds.
        $magnitude = $magnitude * 10 + ($Text[$at] - 48)
        if ($magnitude -gt $limit) { $magnitude = $limit }
        $at++
    }
    if ($negative) { return -$magnitude }
    return $magnitude
}

# The values of a version's dotted components; a dot in the first place belongs to the
# first component.
function Get-VersionValues {
    param([byte[]]$Text)
    $start = 0
    return , [long[]]@(
        for ($at = 1; $at -lt $Text.Length; $at++) {
            if ($Text[$at] -eq 46) {
                Get-ComponentValue $Text $start $at
                $start = $at + 1
            }
        }
        Get-ComponentValue $Text $start $Text.Length
    )
}

# -1, 0 or 1 as the first version is older than, the same as or newer than the second: the
# components both have, in order, the first that differs deciding; when they are all equal,
# fewer components are older.
function Compare-Version {
    param([long[]]$First, [long[]]$Second)
    for ($at = 0; $at -lt $First.Length -and $at -lt $Second.Length; $at++) {
        if ($First[$at] -lt $Second[$at]) { return -1 }
        if ($First[$at] -gt $Second[$at]) { return 1 }
    }
    if ($First.Length -lt $Second.Length) { return -1 }
    if ($First.Length -gt $Second.Length) { return 1 }
    return 0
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

# The product that the value $Name of the upgrade code's key names, as Quillmore.exe reads
# it: @{ Code; Version, its DisplayVersion's bytes (none when it has none or cannot be read
# whole, as Quillmore.exe counts it); Shown, the version as check shows it }. $null when the
# product has no key. Throws, saying why, where the script cannot read it as Quillmore.exe
# does.
function Read-Product {
    param([string]$UpgradeKey, [string]$Name)
    try {
        # Quillmore.exe has the name in the ANSI code page, and opens the product's key by it.
        $code = ConvertFrom-AnsiBytes (ConvertTo-AnsiBytes $Name)
    } catch {
        throw "a product code under HKEY_LOCAL_MACHINE\$UpgradeKey cannot be read: " +
            $_.Exception.Message
    }
    $path = $ProductsKey + $code + '\InstallProperties'
    try {
        $names = Get-RegistryValueNames -Path $path
        $data = $null
        if ($null -ne $names -and $names -contains 'DisplayVersion') {
            $data = Get-RegistryValue -Path $path -Name 'DisplayVersion'
        }
    } catch {
        throw "HKEY_LOCAL_MACHINE\$path could not be read: " + $_.Exception.Message
    }
    if ($null -eq $names) { return $null }
    $product = @{ Code = $code; Version = [byte[]]@(); Shown = '(no version)' }
    if ($names -notcontains 'DisplayVersion') { return $product }
    $where = "the DisplayVersion of HKEY_LOCAL_MACHINE\$path"
    # .NET gives no data for some types, whose bytes Quillmore.exe reads all the same.
    if ($null -eq $data) { throw "$where is of a registry type PowerShell does not read" }
    try {
        $version = ConvertTo-ProgramText $data
        if ($null -ne $version -and $version.Length -gt 0) {
            $product.Version = $version
            $product.Shown = ConvertFrom-AnsiBytes $version
        } elseif ($null -ne $version) {
            $product.Shown = '(empty)'
        }
    } catch {
        throw "$where cannot be read: " + $_.Exception.Message
    }
    return $product
}

# Quillmore.exe's walk: the products in the registry's order, ended by the first newer
# version. @{ Line, the answer when one decides; Failure, why the first product the script
# could not read is not known }: a product that cannot be read leaves the answer undecided
# unless another one shows the requested version or a newer one installed.
function Find-InstalledVersion {
    $result = @{ Line = $null; Failure = $null }
    # The cmdlets read in the process's own registry view, and a 32-bit PowerShell on 64-bit
    # Windows (where PROCESSOR_ARCHITEW6432 names the machine) sees the 32-bit one.
    if (-not $FullLanguage -and $env:PROCESSOR_ARCHITEW6432) {
        $result.Failure = 'a 32-bit PowerShell in ConstrainedLanguage mode cannot read the ' +
            "registry's 64-bit view; run the script as a 64-bit process"
        return $result
    }
    $requested = Get-VersionValues (ConvertTo-AnsiBytes $RequestedVersion)
    $upgradeKey = 'SOFTWARE\Classes\Installer\UpgradeCodes\' + $UpgradeCode
    try {
        $codes = Get-RegistryValueNames -Path $upgradeKey
    } catch {
        $result.Failure = "HKEY_LOCAL_MACHINE\$upgradeKey could not be read: " + $_.Exception.Message
        return $result
    }
    if ($null -eq $codes) { return $result }
    foreach ($name in $codes) {
        try {
            $product = Read-Product $upgradeKey $name
        } catch {
            if ($null -eq $result.Failure) { $result.Failure = $_.Exception.Message }
            continue
        }
        if ($null -eq $product) { continue }
        $order = Compare-Version (Get-VersionValues $product.Version) $requested
        $installed = 'Installed: ' + (Get-ProductShown $product.Code) + ' ' + $product.Shown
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

# Everything that can fail runs in a try: a statement failing outside one would end the
# script with PowerShell's own multi-line error.
$failure = $null
try {
    $found = Find-InstalledVersion
    if ($null -ne $found.Line) {
        # Without [Console] the line goes to the pipeline, which PowerShell writes to
        # standard output.
        if ($FullLanguage) { [System.Console]::Out.WriteLine($found.Line) } else { $found.Line }
        exit 0
    }
    if ($null -eq $found.Failure) { exit 0 }
    $failure = $found.Failure
} catch {
    $failure = 'the detection failed: ' + $_.Exception.Message
}
# The one line "cannot decide: <why>" on standard error. Without [Console] it is an error
# record whose activity is "cannot decide": PowerShell 7 shows it as that line when it is
# written here, at the script's top level (from within a function it adds the function's
# place); Windows PowerShell 5.1 shows it in its longer form.
$failure = $failure -replace '\s+', ' '
try {
    if ($FullLanguage) {
        [System.Console]::Error.WriteLine('cannot decide: ' + $failure)
    } else {
        Write-Error -Message $failure -CategoryActivity 'cannot decide' -ErrorAction Continue
    }
} catch {
    # Standard error itself failed; the exit code still tells.
}
exit 1
)ps1";

// Fills in every occurrence, because a placeholder may stand in the template more than once:
// @PACKED@ and @VERSION@ each appear in the script's heading and again in an assignment. The text
// is taken by value and edited in place, which leaves the caller's string as it was. The
// placeholder must not be empty: find matches an empty string wherever it starts, even at the very
// end of the text, so the loop would never finish. An empty value is allowed and simply removes
// the placeholder.
std::string Replaced(std::string text, const std::string& placeholder, const std::string& value) {
  // The search resumes behind the inserted value, so a value that contained its own placeholder
  // would be inserted once and not expanded again without end. With the version 2.1.0, @VERSION@
  // found at position p gives up nine characters for five, and the next search starts at p + 5,
  // the first character after the value. The value's length counts here, not the placeholder's:
  // adding nine would skip four characters not yet searched. When the value ends the text, the
  // start equals the text's size and find gives npos.
  for (size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
  // A placeholder that does not occur is not reported; the text comes back unchanged. The names in
  // the template and in DetectionScriptText must therefore be changed together. If '@VERSION@'
  // stayed in the script, Get-ComponentValue would find no digit at its start and take it as 0, so
  // an installed 1.0 would be announced as newer than the requested version.
  return text;
}

}  // namespace

// Both arguments land between single quotes in the script, where PowerShell expands nothing but a
// quote would end the string, so they must already have the form the description file needs. Such
// values hold no @ either, so a later replacement finds nothing in an earlier value and the order
// of the four does not matter. An edit to the template must keep how failures weigh: with one
// product unreadable and another at the requested version, the script prints the second one's line
// and exits with 0; were the second one older, it would exit with 1.
std::string DetectionScriptText(const std::string& packedUpgradeCode, const std::string& version) {
  std::string text = Replaced(Template, "@PACKED@", packedUpgradeCode);
  // The GUID stands only in the script's heading, for people who know the product by that form; it
  // has no part in the decision. Deriving it from the packed code keeps the two from disagreeing.
  // The script has its own conversion for product codes, Get-ProductShown: it reverses the first
  // groups of 8, 4 and 4 digits and swaps the digits of each later pair, so
  // 1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0 is shown as {C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B}.
  text = Replaced(text, "@GUID@", UnpackCode(packedUpgradeCode));
  text = Replaced(text, "@VERSION@", version);
  // The tool's own version appears in the heading alone. Line ends are converted last, on the
  // finished text, because a line break in a raw string literal is a single LF. Two rules hold for
  // edits to the template: the characters )ps1 followed by a double quote would end the literal
  // early, and its text must stay ASCII, since Windows PowerShell 5.1 reads a script file without
  // a byte order mark in the system's ANSI code page.
  return WithCrLf(Replaced(text, "@TOOL@", QUILLMORE_VERSION));
}
