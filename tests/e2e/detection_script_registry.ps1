#region registry
# The tests' stand-in for the detection script's registry region: the same two functions,
# reading the Wine prefix's registry in its 64-bit view through Wine's own `reg export`, and
# giving the data as .NET's RegistryKey.GetValue gives it on Windows. The prefix, the loader
# and the exchange file come from the test (QUILLMORE_REG_WINE, QUILLMORE_REG_EXPORT_*).

$script:ExportedKeys = @{}

# The values of the key HKLM\<Path> as {name: data}, in the registry's order; $null when the
# key is missing. One export a key and run.
function Get-ExportedKey {
    param([string]$Path)
    if ($script:ExportedKeys.ContainsKey($Path)) { return $script:ExportedKeys[$Path] }
    $file = $env:QUILLMORE_REG_EXPORT_UNIX
    if (Test-Path -LiteralPath $file) { Remove-Item -LiteralPath $file }
    $said = & setarch -R $env:QUILLMORE_REG_WINE reg export "HKEY_LOCAL_MACHINE\$Path" `
        $env:QUILLMORE_REG_EXPORT_WINDOWS /y /reg:64 2>&1
    $values = $null
    if ($LASTEXITCODE -eq 0) {
        $values = ConvertFrom-Export ([System.IO.File]::ReadAllText($file))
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
    $values = [ordered]@{}
    for ($at = 3; $at -lt $lines.Length -and $lines[$at] -ne ''; $at++) {
        $match = [regex]::Match($lines[$at], '\A(@|"(?:[^"\\]|\\.)*")=(.*)\z')
        if (-not $match.Success) { throw "unexpected export line: $($lines[$at])" }
        $name = ''
        if ($match.Groups[1].Value -ne '@') { $name = Get-Unescaped $match.Groups[1].Value }
        $values[$name] = ConvertFrom-ExportData $match.Groups[2].Value
    }
    return $values
}

function Get-Unescaped {
    param([string]$Quoted)
    $inner = $Quoted.Substring(1, $Quoted.Length - 2)
    return [regex]::Replace($inner, '\\(.)', {
        param($escape)
        switch -CaseSensitive ($escape.Groups[1].Value) {
            'n' { "`n" } 'r' { "`r" } '0' { [string][char]0 } default { $escape.Groups[1].Value }
        }
    })
}

# The data as GetValue gives it: REG_SZ and REG_EXPAND_SZ a string without its terminating
# zero, REG_MULTI_SZ an array of strings, REG_DWORD an int, REG_QWORD a long, others bytes.
# Wine exports a REG_SZ only up to a zero inside it, where the script's reading ends anyway.
function ConvertFrom-ExportData {
    param([string]$Data)
    if ($Data.StartsWith('"')) { return Get-Unescaped $Data }
    if ($Data.StartsWith('dword:')) { return [Convert]::ToInt32($Data.Substring(6), 16) }
    $match = [regex]::Match($Data, '\Ahex(?:\(([0-9a-f]+)\))?:(.*)\z')
    if (-not $match.Success) { throw "unexpected export data: $Data" }
    $type = 3
    if ($match.Groups[1].Success) { $type = [Convert]::ToInt32($match.Groups[1].Value, 16) }
    [byte[]]$bytes = @()
    if ($match.Groups[2].Value -ne '') {
        [byte[]]$bytes = $match.Groups[2].Value -split ',' | ForEach-Object { [Convert]::ToByte($_, 16) }
    }
    $text = [System.Text.Encoding]::Unicode.GetString($bytes)
    switch ($type) {
        { $_ -eq 1 -or $_ -eq 2 } { return $text -replace '\x00\z', '' }
        7 {
            # .NET's reading: a missing final zero added, empty strings kept but the last.
            if (-not $text.EndsWith([string][char]0)) { $text += [char]0 }
            $strings = $text.Substring(0, $text.Length - 1) -split '\x00', -1
            if ($text.Length -eq 1) { $strings = @() }
            return , [string[]]$strings
        }
        4 { return [BitConverter]::ToInt32($bytes, 0) }
        11 { return [BitConverter]::ToInt64($bytes, 0) }
    }
    return , $bytes
}

function Get-RegistryValueNames {
    param([string]$Path)
    $values = Get-ExportedKey $Path
    if ($null -eq $values) { return $null }
    return , [string[]]@($values.Keys)
}

function Get-RegistryValue {
    param([string]$Path, [string]$Name)
    $values = Get-ExportedKey $Path
    if ($null -eq $values -or -not $values.Contains($Name)) { return $null }
    return , $values[$Name]
}
#endregion registry
