#!/usr/bin/env bash
# Builds all three presets and runs every test: unit tests natively, end-to-end tests under Wine;
# then static analysis, the unit tests under Valgrind and a bounded fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh

jobs=$(nproc)
for preset in native windows-x86 windows-x64; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" --parallel "$jobs"
done

ctest --preset native --parallel "$jobs"
ctest --preset windows-x86
ctest --preset windows-x64

# Each of these takes a few minutes at most; the fuzz run is 60 s per target (FUZZ_SECONDS).
timed() {
  local start=$SECONDS
  "$@"
  echo "$1: $((SECONDS - start)) s"
}
timed scripts/static-analysis.sh
timed scripts/valgrind.sh
timed scripts/fuzz.sh
