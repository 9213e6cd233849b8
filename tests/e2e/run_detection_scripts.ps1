# Runs detection scripts one after the other in this one PowerShell, as `pwsh -File` would run
# each (its own script scope, its exit code), in the language mode given first, and prints for
# each its exit code, standard output and standard error as one JSON array: a PowerShell start
# for every case would make the tests slow. For ConstrainedLanguage mode this session's mode
# is set before the scripts run, as an application-control policy sets it; the functions
# below, defined before, keep FullLanguage, as a trusted module's would. An error record a
# script writes, or the error that ends it, counts as PowerShell's view of it on standard
# error (a script that ends with an error ends with 1, as under `pwsh -File`).
param([string]$Mode, [Parameter(ValueFromRemainingArguments = $true)][string[]]$Scripts)

$console = @{ Out = [Console]::Out; Error = [Console]::Error }
$results = [System.Collections.Generic.List[object]]::new()

function Start-Capture {
    $script:out = [System.IO.StringWriter]::new()
    $script:err = [System.IO.StringWriter]::new()
    $script:emitted = [System.Collections.Generic.List[object]]::new()
    [Console]::SetOut($script:out)
    [Console]::SetError($script:err)
}

# What the script leaves on the pipeline and in its error stream.
function Add-Emitted {
    param([Parameter(ValueFromPipeline = $true)]$Item)
    process { $script:emitted.Add($Item) }
}

# $Thrown: the error that ended the script, or $null.
function Complete-Capture {
    param([string]$Script, [int]$ExitCode, $Thrown)
    [Console]::SetOut($console.Out)
    [Console]::SetError($console.Error)
    foreach ($item in $script:emitted) {
        if ($item -is [System.Management.Automation.ErrorRecord]) {
            $script:err.Write(($item | Out-String))
        } else {
            # Output that bypassed the console (Write-Output, a value left on the pipeline).
            $script:out.WriteLine([string]$item)
        }
    }
    if ($null -ne $Thrown) {
        $script:err.Write(($Thrown | Out-String))
        $ExitCode = 1
    }
    $results.Add([ordered]@{ script = $Script; exit = $ExitCode; out = $script:out.ToString();
        err = $script:err.ToString() })
}

function Write-Results {
    [Console]::Out.Write((ConvertTo-Json -InputObject @($results) -Depth 3))
}

if ($Mode -eq 'ConstrainedLanguage') {
    $ExecutionContext.SessionState.LanguageMode = 'ConstrainedLanguage'
} elseif ($Mode -ne 'FullLanguage') {
    throw "no such language mode: $Mode"
}
foreach ($path in $Scripts) {
    Start-Capture
    $global:LASTEXITCODE = 0
    $thrown = $null
    try {
        # Started from a command line, as `pwsh -File` starts it: PowerShell 7 shows an error
        # record of a script started from another script's line with that line.
        Invoke-Expression ("& '" + ($path -replace "'", "''") + "' 2>&1") | Add-Emitted
    } catch {
        $thrown = $_
    }
    Complete-Capture $path $LASTEXITCODE $thrown
}
Write-Results
