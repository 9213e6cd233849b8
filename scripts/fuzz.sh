#!/usr/bin/env bash
# Builds the fuzz preset and runs each libFuzzer target for a fixed time, starting from its
# seed corpus in tests/fuzz/corpus/<target>/. Inputs that add coverage are kept in the build
# tree (build/fuzz/corpus/), so the seeds in the repo stay the few hand-made ones; a crash
# leaves its input in build/fuzz/crashes/ and fails the script.
#
# The test command runs each target for 60 s. Before a release, run them for an hour each:
#   FUZZ_SECONDS=3600 scripts/fuzz.sh
# FUZZ_BUILD_DIR chooses another build tree than build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD_DIR:-build/fuzz}
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --parallel "$(nproc)" >/dev/null

status=0
for target in description_file version_compare command_line guid; do
  corpus="$build/corpus/$target"
  crashes="$build/crashes"
  log="$build/fuzz_$target.log"
  mkdir -p "$corpus" "$crashes"
  options=()
  [ -f "tests/fuzz/$target.dict" ] && options+=("-dict=tests/fuzz/$target.dict")
  echo "fuzz_$target: ${seconds}s"
  if ! "$build/tests/fuzz/fuzz_$target" "${options[@]}" -max_total_time="$seconds" -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$crashes/$target-" \
      "$corpus" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
    echo "fuzz_$target FAILED (log: $log):" >&2
    grep -E 'ERROR|property broken|Test unit written' "$log" >&2 || tail -n 30 "$log" >&2
    status=1
    continue
  fi
  # The closing status line holds the coverage (cov: edges, ft: features) and the corpus size.
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  final=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 | sed 's/^#[0-9]*[[:space:]]*DONE[[:space:]]*//')
  edges=$(sed -n 's/^INFO: Loaded 1 modules *(\([0-9]*\) inline 8-bit counters.*/\1/p' "$log")
  echo "  $executions executions; $final; instrumented edges: $edges"
done
exit "$status"
