#!/usr/bin/env bash
# The README and the reference pages beside it are the administrators' manual: they speak of
# what the programs do, never of a design document behind them or its numbered parts. The copies
# in the release archive speak to someone who has the archive, so they also name no build
# folder.
#   readme_words.sh FILE... [--release-copy]
set -euo pipefail
release_copy='' files=()
for argument in "$@"; do
  if [ "$argument" = --release-copy ]; then release_copy=1; else files+=("$argument"); fi
done
[ ${#files[@]} -gt 0 ] || { echo "readme_words.sh: no file given" >&2; exit 2; }
status=0
found() {  # found FILE WHAT PATTERN
  local lines
  if lines=$(grep -n -i -E "$3" "$1"); then
    echo "$1 names $2:" >&2
    echo "$lines" >&2
    status=1
  fi
}
for file in "${files[@]}"; do
  # The word in any sense, and its long form; a character class keeps the word itself out of
  # this file.
  found "$file" "a design document" '\b[s]pec(s|ification|ifications)?\b'
  found "$file" "a numbered part of a design document" '\bparts? [0-9]+(\.[0-9]+)?\b'
  if [ -n "$release_copy" ]; then
    found "$file" "a build folder" 'build/'
  fi
done
[ "$status" -eq 0 ] && echo "${files[*]}: no word the README must not hold"
exit "$status"
