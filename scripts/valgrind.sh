#!/usr/bin/env bash
# Runs the whole native unit test binary once under Valgrind's memcheck, from a build without
# sanitizers (the native-valgrind preset): the sanitizers' own allocator does not run under
# Valgrind.
#
# Death tests fork: with the "fast" style the child is a plain fork of the process under
# Valgrind, so the code that ends the process is checked too. The error exit code is 99, not 1:
# the program's death paths exit with 1 on purpose, and a child's memory error must show as a
# wrong exit code in its death test rather than look like the expected exit. Processes that the
# stand-in platform starts with exec (the installer stand-ins) are not Valgrind's to check:
# --trace-children=no runs them natively.
# VALGRIND_BUILD_DIR chooses another build tree than build/native-valgrind.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VALGRIND_BUILD_DIR:-build/native-valgrind}
cmake --preset native-valgrind -B "$build" >/dev/null
cmake --build "$build" --parallel "$(nproc)" >/dev/null

log="$build/valgrind.log"
status=0
valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible \
  --trace-children=no --suppressions=scripts/valgrind.supp --log-file="$log" \
  "$build/tests/quillmore_tests" --gtest_death_test_style=fast --gtest_brief=1 || status=$?
grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|possibly lost' "$log" | sed 's/^==[0-9]*== */  /' | sort -u
if [ "$status" -ne 0 ]; then
  echo "valgrind: unit tests failed or memcheck found errors (status $status, log: $log)" >&2
  exit 1
fi
