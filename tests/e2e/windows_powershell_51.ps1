# Whether a script keeps to what Windows PowerShell 5.1 on .NET Framework 4.5 has, and to what
# 5.1 allows in ConstrainedLanguage mode, by PowerShell's own parser: none of the later
# constructs, and only the commands, types, members and operators listed below. Code in the
# first branch of `if ($FullLanguage)` runs in FullLanguage mode only and may use the
# FullLanguage lists as well. Prints one line for each thing outside that, nothing when there
# is none.
param([string]$Path)

$tokens = $null
$errors = $null
$ast = [System.Management.Automation.Language.Parser]::ParseFile($Path, [ref]$tokens, [ref]$errors)
foreach ($parseError in $errors) { "parse error: $parseError" }

# What 5.1 allows in ConstrainedLanguage mode and the script needs: cmdlets of 5.1's
# Microsoft.PowerShell.Core, .Management and .Utility (Get-ItemPropertyValue came with 5.0);
# the core types, with no static member of any type; any property, and methods of the core
# types only (string's here).
$constrained = @{
    Commands = @('Set-StrictMode', 'Get-Item', 'Get-ItemPropertyValue', 'Write-Error')
    Types = @('string', 'string[]', 'char', 'char[]', 'int', 'long', 'long[]', 'byte', 'byte[]')
    Methods = @('Substring', 'ToUpperInvariant', 'ToCharArray')
    Properties = @('Length', 'Property', 'Exception', 'Message', 'FullyQualifiedErrorId',
        'SessionState', 'LanguageMode', 'Line', 'Failure', 'Code', 'Version', 'Shown')
    Static = @()
}
# What FullLanguage mode adds: types and members of .NET Framework 4.5
# (RegistryKey.OpenBaseKey came with 4.0).
$full = @{
    Commands = $constrained.Commands
    Types = $constrained.Types + @('System.Console', 'System.Text.Encoding',
        'Microsoft.Win32.RegistryKey')
    Methods = $constrained.Methods + @('OpenBaseKey', 'OpenSubKey', 'GetValueNames', 'GetValue',
        'Close', 'GetEncoding', 'GetBytes', 'GetString', 'WriteLine')
    Properties = $constrained.Properties + @('Out', 'Error')
    Static = @('OpenBaseKey', 'GetEncoding', 'Out', 'Error')
}
$operators = @('Equals', 'Plus', 'Minus', 'Multiply', 'PlusPlus', 'MinusMinus', 'PlusEquals',
    'MinusEquals', 'Ieq', 'Ine', 'Ilt', 'Ile', 'Igt', 'Ige', 'Ceq', 'And', 'Or', 'Not', 'Is',
    'Join', 'Ireplace', 'Cnotmatch', 'Inotmatch', 'Ilike', 'Icontains', 'Inotcontains',
    'Shl', 'Shr', 'Band', 'Bor', 'Format', 'Isplit', 'Comma', 'PostfixPlusPlus',
    'PostfixMinusMinus')

$functions = @($ast.FindAll({ param($node) $node -is
    [System.Management.Automation.Language.FunctionDefinitionAst] }, $true) | ForEach-Object Name)

# Whether the node lies in the first branch of an `if ($FullLanguage)`.
function Test-FullLanguageOnly {
    param($Node)
    for ($at = $Node; $null -ne $at.Parent; $at = $at.Parent) {
        $parent = $at.Parent
        if ($parent -is [System.Management.Automation.Language.IfStatementAst] -and
            $parent.Clauses[0].Item1.Extent.Text -eq '$FullLanguage' -and
            [object]::ReferenceEquals($parent.Clauses[0].Item2, $at)) {
            return $true
        }
    }
    return $false
}

$later = @{
    'TernaryExpressionAst' = 'the ternary operator'
    'PipelineChainAst' = '&& or || between pipelines'
}
foreach ($node in $ast.FindAll({ $true }, $true)) {
    $kind = $node.GetType().Name
    $where = "line $($node.Extent.StartLineNumber): $($node.Extent.Text -replace '\s+', ' ')"
    $allowed = $constrained
    $mode = 'in ConstrainedLanguage mode, '
    if (Test-FullLanguageOnly $node) {
        $allowed = $full
        $mode = ''
    }
    if ($later.ContainsKey($kind)) { "$($later[$kind]): $where" }
    if ($node.PSObject.Properties['NullConditional'] -and $node.NullConditional) {
        "?. or ?[]: $where"
    }
    switch ($kind) {
        'CommandAst' {
            $name = $node.GetCommandName()
            if ($allowed.Commands -notcontains $name -and $functions -notcontains $name) {
                "${mode}command ${name}: $where"
            }
        }
        { $_ -in 'TypeExpressionAst', 'TypeConstraintAst' } {
            if ($allowed.Types -notcontains $node.TypeName.FullName) {
                "${mode}type $($node.TypeName.FullName): $where"
            }
        }
        { $_ -in 'MemberExpressionAst', 'InvokeMemberExpressionAst' } {
            $member = $node.Member
            $names = $allowed.Properties
            if ($kind -eq 'InvokeMemberExpressionAst') { $names = $allowed.Methods }
            if ($member -isnot [System.Management.Automation.Language.StringConstantExpressionAst] -or
                $names -notcontains $member.Value) {
                "${mode}member ${member}: $where"
            } elseif ($node.Static -and $allowed.Static -notcontains $member.Value) {
                "${mode}static member ${member}: $where"
            }
        }
        { $_ -in 'BinaryExpressionAst', 'UnaryExpressionAst', 'AssignmentStatementAst' } {
            $operator = if ($kind -eq 'UnaryExpressionAst') { $node.TokenKind } else { $node.Operator }
            if ($operators -notcontains "$operator") { "operator ${operator}: $where" }
        }
        { $_ -in 'UsingStatementAst', 'ClassDefinitionAst' } { "${kind}: $where" }
    }
}
if ($null -ne $ast.ScriptRequirements) { 'a #requires line' }
