#!/usr/bin/env bash
# Shows the program's main job under Wine, in a throwaway prefix, with Wine's own msiexec and
# a small product built with wixl: QuillmoreTool.exe writes Quillmore.xml from the 2.1.0
# package, then a fresh installation of 2.1.0, the same version again, and 2.1.0 once 3.0.0 is
# installed. Prints what QuillmoreTool.exe check expects before each run, and each run's log
# and exit code.
# QUILLMORE_BUILD_DIR builds the program elsewhere than build/windows-x64.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh

build_dir=${QUILLMORE_BUILD_DIR:-build/windows-x64}
echo "Building Quillmore.exe and QuillmoreTool.exe (windows-x64) in $build_dir ..."
if [ "$build_dir" = build/windows-x64 ]; then
  cmake --preset windows-x64 >/dev/null
else
  cmake --preset windows-x64 -B "$build_dir" >/dev/null
fi
cmake --build "$build_dir" --parallel "$(nproc)" >/dev/null

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  if [ -d "$WINEPREFIX" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "Building the sample packages with wixl ..."
tests/e2e/packages/build.sh "$work/packages" >/dev/null

echo "Creating a throwaway Wine prefix ..."
setarch -R wineboot -i >/dev/null 2>&1
wineserver -w

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

app="$work/app"
mkdir -p "$app"
cp "$build_dir/Quillmore.exe" "$build_dir/QuillmoreTool.exe" "$app/"
echo
echo "\$ QuillmoreTool.exe describe product-2.1.0.msi -o Quillmore.xml"
(cd "$app" && setarch -R wine QuillmoreTool.exe describe \
  "$(windows_path "$work/packages/product-2.1.0.msi")" -o Quillmore.xml)
echo "Quillmore.xml beside Quillmore.exe:"
sed 's/\r$//; s/^/    /' "$app/Quillmore.xml"

installed_versions() {
  local products='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18\Products'
  local versions
  versions=$(setarch -R wine reg query "$products" /s /reg:64 2>/dev/null |
    sed -n 's/^ *DisplayVersion *REG_SZ *\([^[:space:]]*\).*/\1/p' | xargs) || true
  echo "Installed versions of the product: ${versions:-none}"
}

run=0
run_quillmore() {  # run_quillmore TITLE
  local package status log
  package=$(windows_path "$work/packages/product-2.1.0.msi")
  run=$((run + 1))
  echo
  echo "=== Run $run: $1"
  installed_versions
  echo "\$ QuillmoreTool.exe check"
  (cd "$app" && setarch -R wine QuillmoreTool.exe check | sed 's/\r$//; s/^/    /') || true
  echo "\$ Quillmore.exe /i $package /qn"
  # A Unix exit status keeps only 8 bits of the code; cmd reports all 32.
  status=$(cd "$app" && setarch -R wine cmd /V:ON /c "Quillmore.exe /i $package /qn & echo !ERRORLEVEL!" |
    tr -d '\r') || true
  wineserver -w
  echo "Exit code: $status"
  echo "Run log:"
  log=$(find "$WINEPREFIX/drive_c/users" -name Quillmore.log -print -quit)
  if [ -n "$log" ]; then
    sed 's/\r$//; s/^/    /' "$log"
    rm -f "$log"
  else
    echo "    (no run log found)"
  fi
  installed_versions
}

run_quillmore "fresh installation of 2.1.0"
run_quillmore "2.1.0 again, with 2.1.0 installed"

echo
echo "Installing 3.0.0 directly with Wine's msiexec ..."
newer_status=$(setarch -R wine cmd /V:ON /c \
  "msiexec /i $(windows_path "$work/packages/product-3.0.0.msi") /qn & echo !ERRORLEVEL!" | tr -d '\r') || true
wineserver -w
echo "msiexec exit code: $newer_status"

run_quillmore "2.1.0, with 3.0.0 installed"
