#!/usr/bin/env bash
# Runs the program under Wine in a throwaway prefix and shows its run log and exit code.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
cmake --preset windows-x64 >/dev/null
cmake --build --preset windows-x64 --parallel "$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
mkdir -p "$work/app"
cp build/windows-x64/Quillmore.exe "$work/app/"
echo "Running Quillmore.exe /i product.msi /qn with no Quillmore.xml beside it:"
status=0
(cd "$work/app" && setarch -R wine Quillmore.exe /i product.msi /qn) || status=$?
wineserver -w
echo "exit code: $status"
echo "run log:"
find "$WINEPREFIX/drive_c/users" -name Quillmore.log -exec cat {} \;
