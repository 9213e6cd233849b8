#!/usr/bin/env bash
# Benchmark of the program under Wine, in a throwaway prefix: start-up against an empty
# program, against an empty program importing the program's DLLs and against the stub
# installer alone, the walk over 1 to 10,000 products and its cost per product against a probe
# doing only what the walk must do, a cmd.exe script doing the same detection, peak memory.
# Prints medians of interleaved runs and ratios, with the goals beside them; a few minutes.
# docs/development/benchmark.md says what each figure is.
#   BENCH_ROUNDS=N        more rounds (default 20)
#   BENCH_BIG_ROUNDS=N    rounds at 10,000 products (default 2)
#   BENCH_QUICK=1         one round at 1 and 10 products: checks that the benchmark runs
#   QUILLMORE_BUILD_DIR   build elsewhere than build/windows-x64
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh

build_dir=${QUILLMORE_BUILD_DIR:-build/windows-x64}
echo "Building (windows-x64) in $build_dir ..."
if [ "$build_dir" = build/windows-x64 ]; then
  cmake --preset windows-x64 >/dev/null
else
  cmake --preset windows-x64 -B "$build_dir" >/dev/null
fi
cmake --build "$build_dir" --parallel 2 \
  --target Quillmore bench_empty bench_empty_with_imports bench_walk_floor bench_runner e2e_launcher e2e_stub_msiexec >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QUILLMORE_WINEPREFIX="$work/prefix" \
QUILLMORE_EXE="$build_dir/Quillmore.exe" \
QUILLMORE_LAUNCHER="$build_dir/tests/e2e/launcher.exe" \
QUILLMORE_STUB_MSIEXEC="$build_dir/tests/e2e/stub_msiexec.exe" \
QUILLMORE_BENCH_EMPTY="$build_dir/tests/bench/empty.exe" \
QUILLMORE_BENCH_EMPTY_WITH_IMPORTS="$build_dir/tests/bench/empty_with_imports.exe" \
QUILLMORE_BENCH_WALK_FLOOR="$build_dir/tests/bench/walk_floor.exe" \
QUILLMORE_BENCH_RUNNER="$build_dir/tests/bench/runner.exe" \
PYTHONDONTWRITEBYTECODE=1 \
  python3 tests/bench/bench.py
