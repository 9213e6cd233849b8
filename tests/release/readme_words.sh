#!/usr/bin/env bash
# The README is the administrators' manual: it speaks of what the program does, never of a
# design document behind it or its numbered parts. The copy in the release archive speaks to
# someone who has the archive, so it also names no build folder.
#   readme_words.sh README [--release-copy]
set -euo pipefail
readme=$1 release_copy=${2:-}
status=0
found() {  # found WHAT PATTERN
  local lines
  if lines=$(grep -n -i -E "$2" "$readme"); then
    echo "$readme names $1:" >&2
    echo "$lines" >&2
    status=1
  fi
}
# The word in any sense, and its long form; a character class keeps the word itself out of
# this file.
found "a design document" '\b[s]pec(s|ification|ifications)?\b'
found "a numbered part of a design document" '\bparts? [0-9]+(\.[0-9]+)?\b'
if [ "$release_copy" = --release-copy ]; then
  found "a build folder" 'build/'
fi
[ "$status" -eq 0 ] && echo "$readme: no word the README must not hold"
exit "$status"
