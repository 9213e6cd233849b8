@echo off
rem The program's detection done by a cmd.exe script, what the program is measured against:
rem the upgrade code and version from Quillmore.xml beside the script, one reg query per
rem registry key, every step appended to %TEMP%\detect.log, msiexec started unless a newer
rem version is installed. Versions compare as the program compares them: the parts both have,
rem in order, as numbers; when those are equal, the number of dotted parts.
setlocal EnableDelayedExpansion
set "log=%TEMP%\detect.log"
set "products=HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18\Products"
for /f "usebackq tokens=2,3 delims=<>" %%A in ("%~dp0Quillmore.xml") do (
  if "%%A"=="UpgradeCode" if not defined code set "code=%%B"
  if "%%A"=="DisplayVersion" if not defined wanted set "wanted=%%B"
)
echo [%date% %time%] Given version number from xml-file: %wanted%>>"%log%"
echo [%date% %time%] Given UpgradCode from xml-file: %code%>>"%log%"
set found=
for /f "tokens=1,2" %%P in ('reg query "HKCR\Installer\UpgradeCodes\%code%" /reg:64 2^>nul') do (
  if "%%Q"=="REG_SZ" (
    echo [!date! !time!] Following value found: %%P>>"%log%"
    for /f "tokens=1,3" %%U in ('reg query "%products%\%%P\InstallProperties" /v DisplayVersion /reg:64 2^>nul') do (
      if "%%U"=="DisplayVersion" (
        echo [!date! !time!] Found Registry - DisplayVersion: %%V>>"%log%"
        call :order %%V !wanted!
        if !order!==newer goto newer
        if !order!==equal set found=1
      )
    )
  )
)
if defined found (
  echo [%date% %time%] Requested version found on this computer.>>"%log%"
) else (
  echo [%date% %time%] Only elder versions found on this computer.>>"%log%"
)
echo [%date% %time%] Installation will be started, parameters are: msiexec.exe %*>>"%log%"
"%SystemRoot%\System32\msiexec.exe" %*
set status=%errorlevel%
echo [%date% %time%] Exit code of installation: %status%>>"%log%"
exit /b %status%

:newer
echo [%date% %time%] Newer version found on this computer. Installation ist not required.>>"%log%"
exit /b 0

rem call :order FOUND WANTED sets order to newer, equal or older.
:order
set "left=%~1"
set "right=%~2"
set leftCount=0
for %%C in (%left:.= %) do (
  set /a leftCount+=1
  set "left!leftCount!=%%C"
)
set rightCount=0
for %%C in (%right:.= %) do (
  set /a rightCount+=1
  set "right!rightCount!=%%C"
)
set shared=%leftCount%
if %rightCount% lss %leftCount% set shared=%rightCount%
set order=equal
for /l %%I in (1,1,%shared%) do if !order!==equal (
  if !left%%I! gtr !right%%I! set order=newer
  if !left%%I! lss !right%%I! set order=older
)
if !order!==equal (
  if %leftCount% gtr %rightCount% set order=newer
  if %leftCount% lss %rightCount% set order=older
)
exit /b 0
