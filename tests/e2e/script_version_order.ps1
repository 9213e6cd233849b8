# The version order's table (tests/detection/version_order_cases.tsv) through the detection
# script's own functions, taken from the script by PowerShell's parser: prints one line for
# each case the script orders otherwise, then "cases: N".
param([string]$Script, [string]$Table)

$tokens = $null
$errors = $null
$ast = [System.Management.Automation.Language.Parser]::ParseFile($Script, [ref]$tokens, [ref]$errors)
# The script's functions and the settings they read: its language mode (this one's,
# FullLanguage) and its ANSI code page.
$wanted = @('ConvertTo-AnsiBytes', 'Get-LittleEndianBytes', 'ConvertTo-ProgramText',
    'Get-ComponentValue', 'Get-VersionValues', 'Compare-Version')
$settings = @('$FullLanguage', '$AnsiCodePage')
$definitions = $ast.FindAll({ param($node)
    ($node -is [System.Management.Automation.Language.FunctionDefinitionAst] -and
        $wanted -contains $node.Name) -or
    ($node -is [System.Management.Automation.Language.AssignmentStatementAst] -and
        $settings -contains $node.Left.Extent.Text) }, $false)
foreach ($definition in $definitions) { . ([scriptblock]::Create($definition.Extent.Text)) }
if (@($definitions).Count -ne $wanted.Count + $settings.Count) {
    "the script lacks a function or setting: $wanted $settings"
}

function Get-Unescaped {
    param([string]$Field)
    return [regex]::Replace($Field, '\\(.)', {
        param($escape)
        switch -CaseSensitive ($escape.Groups[1].Value) {
            't' { "`t" } 'n' { "`n" } 'v' { "`v" } 'f' { "`f" } 'r' { "`r" } '0' { [string][char]0 }
            default { $escape.Groups[1].Value }
        }
    })
}

function Get-Values {
    param([string]$Version)
    return , (Get-VersionValues (ConvertTo-ProgramText $Version))
}

$orders = @{ 'Older' = -1; 'Equal' = 0; 'Newer' = 1 }
$cases = 0
foreach ($line in [System.IO.File]::ReadAllLines($Table)) {
    if ($line -eq '' -or $line.StartsWith('#')) { continue }
    $fields = $line -split "`t"
    $first = Get-Values (Get-Unescaped $fields[0])
    $second = Get-Values (Get-Unescaped $fields[1])
    $order = $orders[$fields[2]]
    if ((Compare-Version $first $second) -ne $order -or (Compare-Version $second $first) -ne -$order) {
        "ordered otherwise: $line"
    }
    $cases++
}
"cases: $cases"
