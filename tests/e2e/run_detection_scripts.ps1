# Runs detection scripts one after the other in this one PowerShell, as `pwsh -File` would run
# each (its own script scope, its exit code), and prints for each its exit code, standard
# output and standard error as one JSON array: a PowerShell start for every case would make
# the tests slow. A script that ends with an uncaught error counts as one that writes it to
# standard error and ends with 1, as `pwsh -File` does.
param([Parameter(ValueFromRemainingArguments = $true)][string[]]$Scripts)

$console = @{ Out = [Console]::Out; Error = [Console]::Error }
$results = foreach ($script in $Scripts) {
    $out = [System.IO.StringWriter]::new()
    $err = [System.IO.StringWriter]::new()
    [Console]::SetOut($out)
    [Console]::SetError($err)
    $global:LASTEXITCODE = 0
    $exitCode = 0
    try {
        $emitted = & $script
        $exitCode = $LASTEXITCODE
        # Output that bypassed the console (Write-Output, a value left on the pipeline).
        foreach ($item in $emitted) { $out.WriteLine([string]$item) }
    } catch {
        $err.WriteLine($_.ToString())
        $exitCode = 1
    } finally {
        [Console]::SetOut($console.Out)
        [Console]::SetError($console.Error)
    }
    [ordered]@{ script = $script; exit = $exitCode; out = $out.ToString(); err = $err.ToString() }
}
[Console]::Out.Write((ConvertTo-Json -InputObject @($results) -Depth 3))
