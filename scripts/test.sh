#!/usr/bin/env bash
# Builds all three presets and runs every test: unit tests natively, end-to-end tests of both
# Windows builds under Wine; then the benchmark's quick mode, static analysis, the unit tests
# under Valgrind and a bounded fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh

jobs=$(nproc)
for preset in native windows-x86 windows-x64; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" --parallel "$jobs"
done

timed() {
  local start=$SECONDS
  "$@"
  echo "$*: $((SECONDS - start)) s"
}
ctest --preset native --parallel "$jobs"
# The shipped 32-bit program's end-to-end suite runs under emulation: about five minutes, and
# one or two more the first time, to set up 32-bit Wine.
timed ctest --preset windows-x86
timed ctest --preset windows-x64
# The benchmark's quick mode (under a minute): it still runs, and every run it times does the
# whole job. Its figures are no verdict; run scripts/bench.sh for those.
BENCH_QUICK=1 timed scripts/bench.sh

# Each of these takes a few minutes at most; the fuzz run is 60 s per target (FUZZ_SECONDS).
timed scripts/static-analysis.sh
timed scripts/valgrind.sh
timed scripts/fuzz.sh
