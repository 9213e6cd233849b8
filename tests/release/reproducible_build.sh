#!/usr/bin/env bash
# Builds the shipped programs once more, from a copy of the sources in another folder into
# another build folder, and checks that every program is byte for byte the one in the build
# under test.
#   reproducible_build.sh SOURCE-DIR BUILD-DIR TOOLCHAIN-FILE BUILD-TYPE GENERATOR TARGET...
set -euo pipefail
source_dir=$1 build_dir=$2 toolchain=$3 build_type=$4 generator=$5
shift 5

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
other_source=$scratch/elsewhere/sources
other_build=$scratch/another/build
mkdir -p "$other_source"
tar -C "$source_dir" --exclude=./build --exclude=./dist --exclude=./.git -cf - . |
  tar -C "$other_source" -xf -

cmake -S "$other_source" -B "$other_build" -G "$generator" \
  -DCMAKE_TOOLCHAIN_FILE="$other_source/cmake/$(basename "$toolchain")" \
  -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build "$other_build" --parallel 2 --target "$@" >/dev/null

status=0
for target in "$@"; do
  ours=$(cat "$build_dir/shipped/$target.path")
  theirs=$(cat "$other_build/shipped/$target.path")
  if cmp -s "$ours" "$theirs"; then
    echo "$target: the same $(wc -c <"$ours") bytes from $other_source"
  else
    echo "$target: $ours and $theirs differ:" >&2
    cmp -l "$ours" "$theirs" | head -n 20 >&2 || true
    status=1
  fi
done
exit "$status"
