#!/usr/bin/env bash
# clang-tidy over the program's sources with the checks in .clang-tidy; any finding fails.
# The compile commands come from the native-valgrind preset (the host build without sanitizer
# flags), so the native stand-in side of platform/ is what gets analysed.
# ANALYSIS_BUILD_DIR chooses another build tree than build/native-valgrind.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${ANALYSIS_BUILD_DIR:-build/native-valgrind}
cmake --preset native-valgrind -B "$build" >/dev/null

# The tool's entry point, package reading and output files, and the DLL search of both programs,
# are built for Windows alone.
mapfile -t sources < <(git ls-files -- 'app/*.cpp' 'log/*.cpp' 'description/*.cpp' \
  'detection/*.cpp' 'installer/*.cpp' 'platform/*.cpp' 'text/*.cpp' 'tool/*.cpp' ':!tool/main.cpp' \
  ':!tool/describe_command.cpp' ':!tool/detection_script_command.cpp' ':!tool/output_file.cpp' \
  ':!tool/package_properties.cpp' ':!app/system_dlls.cpp')
log="$build/static-analysis.log"
if ! printf '%s\n' "${sources[@]}" |
    xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet >"$log" 2>&1; then
  grep -E 'warning:|error:' "$log" | sort -u >&2 || cat "$log" >&2
  echo "static analysis: findings in the program's sources (log: $log)" >&2
  exit 1
fi
echo "static analysis: ${#sources[@]} sources clean"
