#region registry
# The tests' stand-in for the detection script's registry region: the same two functions,
# reading the Wine prefix's registry in its 64-bit view through Wine's own `reg export`, and
# giving the data as .NET's RegistryKey.GetValue gives it on Windows. The prefix, the loader
# and the exchange file come from the test (QUILLMORE_REG_WINE, QUILLMORE_REG_EXPORT_*).
# It runs in ConstrainedLanguage mode as the script does: cmdlets, operators, hash tables
# and core types only, no .NET class's methods.

$script:ExportedKeys = @{}

# The values of the key HKLM\<Path> as @{ Names, in the registry's order; Data, by name };
# $null when the key is missing. One export a key and run.
function Get-ExportedKey {
    param([string]$Path)
    if ($script:ExportedKeys.ContainsKey($Path)) { return $script:ExportedKeys[$Path] }
    $file = $env:QUILLMORE_REG_EXPORT_UNIX
    if (Test-Path -LiteralPath $file) { Remove-Item -LiteralPath $file }
    $said = & setarch -R $env:QUILLMORE_REG_WINE reg export "HKEY_LOCAL_MACHINE\$Path" `
        $env:QUILLMORE_REG_EXPORT_WINDOWS /y /reg:64 2>&1
    $values = $null
    if ($LASTEXITCODE -eq 0) {
        $values = ConvertFrom-Export (Get-Content -LiteralPath $file -Raw -Encoding Unicode)
    } elseif (-not ("$said" -match 'Unable to find the specified registry key')) {
        throw "reg export of $Path failed: $said"
    }
    $script:ExportedKeys[$Path] = $values
    return $values
}

# The first key's values of an export: its lines up to the next key, continued lines joined.
function ConvertFrom-Export {
    param([string]$Text)
    $lines = ($Text -replace '\\\r\n\s*', '') -split '\r\n'
    $values = @{ Names = @(); Data = @{} }
    for ($at = 3; $at -lt $lines.Length -and $lines[$at] -ne ''; $at++) {
        if ($lines[$at] -notmatch '\A(@|"(?:[^"\\]|\\.)*")=(.*)\z') {
            throw "unexpected export line: $($lines[$at])"
        }
        $quoted = $Matches[1]
        $data = $Matches[2]
        $name = ''
        if ($quoted -ne '@') { $name = Get-Unescaped $quoted }
        $values.Names += $name
        $values.Data[$name] = ConvertFrom-ExportData $data
    }
    return $values
}

# The text of a quoted string of the export.
function Get-Unescaped {
    param([string]$Quoted)
    $text = ''
    for ($at = 1; $at -lt $Quoted.Length - 1; $at++) {
        $character = [string]$Quoted[$at]
        if ($character -eq '\') {
            $at++
            $character = [string]$Quoted[$at]
            if ($character -ceq 'n') { $character = "`n" }
            elseif ($character -ceq 'r') { $character = "`r" }
            elseif ($character -ceq '0') { $character = [string][char]0 }
        }
        $text += $character
    }
    return $text
}

# The number the first $Count bytes hold, the lowest first, signed as a number of that size.
function Get-Number {
    param([byte[]]$Bytes, [int]$Count)
    $value = [long]0
    for ($at = $Count - 1; $at -ge 0; $at--) { $value = ($value -shl 8) -bor $Bytes[$at] }
    if ($Count -eq 4) {
        if ($value -ge 2147483648) { $value -= 4294967296 }
        return [int]$value
    }
    return $value
}

# The data as GetValue gives it: REG_SZ and REG_EXPAND_SZ a string without its terminating
# zero, REG_MULTI_SZ an array of strings, REG_DWORD an int, REG_QWORD a long, REG_NONE,
# REG_BINARY and REG_DWORD_BIG_ENDIAN bytes, and $null for every other type (REG_LINK,
# REG_RESOURCE_LIST and the like, and types .NET does not know).
# Wine exports a REG_SZ only up to a zero inside it, where the script's reading ends anyway.
function ConvertFrom-ExportData {
    param([string]$Data)
    if ($Data.StartsWith('"')) { return Get-Unescaped $Data }
    if ($Data.StartsWith('dword:')) { return [int]('0x' + $Data.Substring(6)) }
    if ($Data -notmatch '\Ahex(?:\(([0-9a-f]+)\))?:(.*)\z') { throw "unexpected export data: $Data" }
    $type = 3
    if ($Matches[1]) { $type = [int]('0x' + $Matches[1]) }
    $hex = $Matches[2]
    [byte[]]$bytes = @()
    if ($hex -ne '') {
        [byte[]]$bytes = @(foreach ($pair in $hex -split ',') { [byte]('0x' + $pair) })
    }
    $text = -join @(for ($at = 0; $at + 1 -lt $bytes.Length; $at += 2) {
        [char]([int]$bytes[$at] + 256 * [int]$bytes[$at + 1])
    })
    if ($type -eq 1 -or $type -eq 2) { return $text -replace '\x00\z', '' }
    if ($type -eq 7) {
        # .NET's reading: a missing final zero added, empty strings kept but the last.
        if (-not $text.EndsWith([string][char]0)) { $text += [char]0 }
        [string[]]$strings = @()
        if ($text.Length -gt 1) { [string[]]$strings = $text.Substring(0, $text.Length - 1) -split '\x00', -1 }
        return , $strings
    }
    if ($type -eq 4) { return Get-Number $bytes 4 }
    if ($type -eq 11) { return Get-Number $bytes 8 }
    if ($type -eq 0 -or $type -eq 3 -or $type -eq 5) { return , $bytes }
    return $null
}

function Get-RegistryValueNames {
    param([string]$Path)
    $values = Get-ExportedKey $Path
    if ($null -eq $values) { return $null }
    return , [string[]]$values.Names
}

function Get-RegistryValue {
    param([string]$Path, [string]$Name)
    $values = Get-ExportedKey $Path
    if ($null -eq $values -or -not $values.Data.ContainsKey($Name)) { return $null }
    return , $values.Data[$Name]
}
#endregion registry
