# Whether a script keeps to what Windows PowerShell 5.1 on .NET Framework 4.5 has, by
# PowerShell's own parser: none of the later constructs, and only the commands, types,
# members and operators listed below. Prints one line for each thing outside that, nothing
# when there is none.
param([string]$Path)

$tokens = $null
$errors = $null
$ast = [System.Management.Automation.Language.Parser]::ParseFile($Path, [ref]$tokens, [ref]$errors)
foreach ($parseError in $errors) { "parse error: $parseError" }

# What 5.1 has and the script needs: cmdlets of 5.1's Microsoft.PowerShell.Core and .Utility;
# types and members of .NET Framework 4.5 (RegistryKey.OpenBaseKey came with 4.0; ::new
# with PowerShell 5.0).
$commands = @('Set-StrictMode', 'New-Object')
$types = @('string', 'string[]', 'char', 'int', 'long', 'long[]', 'byte', 'byte[]',
    'System.Array', 'System.BitConverter', 'System.Console', 'System.Math',
    'System.Text.Encoding', 'Microsoft.Win32.RegistryKey',
    'System.Collections.Generic.List[long]')
$members = @('OpenBaseKey', 'OpenSubKey', 'GetValueNames', 'GetValue', 'Close',
    'GetEncoding', 'GetBytes', 'GetString', 'IndexOf', 'Copy', 'Min', 'Sign', 'new', 'Add',
    'ToArray', 'Length', 'Substring', 'ToUpperInvariant', 'Exception', 'Message', 'Out', 'Error',
    'WriteLine', 'Line', 'Failure')
$operators = @('Equals', 'Plus', 'Minus', 'Multiply', 'PlusPlus', 'MinusMinus', 'PlusEquals',
    'Ieq', 'Ine', 'Ilt', 'Ile', 'Igt', 'Ige', 'And', 'Or', 'Not', 'Is', 'Join', 'Ireplace',
    'Cnotmatch', 'Comma', 'PostfixPlusPlus', 'PostfixMinusMinus')

$functions = @($ast.FindAll({ param($node) $node -is
    [System.Management.Automation.Language.FunctionDefinitionAst] }, $true) | ForEach-Object Name)

$later = @{
    'TernaryExpressionAst' = 'the ternary operator'
    'PipelineChainAst' = '&& or || between pipelines'
}
foreach ($node in $ast.FindAll({ $true }, $true)) {
    $kind = $node.GetType().Name
    $where = "line $($node.Extent.StartLineNumber): $($node.Extent.Text -replace '\s+', ' ')"
    if ($later.ContainsKey($kind)) { "$($later[$kind]): $where" }
    if ($node.PSObject.Properties['NullConditional'] -and $node.NullConditional) {
        "?. or ?[]: $where"
    }
    switch ($kind) {
        'CommandAst' {
            $name = $node.GetCommandName()
            if ($commands -notcontains $name -and $functions -notcontains $name) {
                "command ${name}: $where"
            }
        }
        { $_ -in 'TypeExpressionAst', 'TypeConstraintAst' } {
            if ($types -notcontains $node.TypeName.FullName) {
                "type $($node.TypeName.FullName): $where"
            }
        }
        { $_ -in 'MemberExpressionAst', 'InvokeMemberExpressionAst' } {
            if ($node.Member -isnot [System.Management.Automation.Language.StringConstantExpressionAst] -or
                $members -notcontains $node.Member.Value) {
                "member $($node.Member): $where"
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
