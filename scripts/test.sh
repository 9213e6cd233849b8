#!/usr/bin/env bash
# Builds all three presets and runs every test: unit tests natively, end-to-end tests under Wine.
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
