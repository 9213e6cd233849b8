#!/usr/bin/env bash
# Builds the shipped 32-bit programs from a clean tree into a fresh build folder and writes
# dist/Quillmore-<version>.zip: the programs, a sample Quillmore.xml, the users' part of the
# README, the licence and SHA256SUMS. Given a code-signing certificate and its key, the programs
# are signed (Authenticode, SHA-256) before their checksums are taken.
#
#   scripts/release.sh [--cert FILE --key FILE | --pkcs12 FILE] [--password-file FILE]
#                      [--timestamp URL]
#
# or the same through QUILLMORE_SIGN_CERT, QUILLMORE_SIGN_KEY, QUILLMORE_SIGN_PKCS12,
# QUILLMORE_SIGN_PASSWORD_FILE and QUILLMORE_TIMESTAMP_URL. Without a time stamp (an RFC 3161
# server) a signature is valid only while the certificate is.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C

cert=${QUILLMORE_SIGN_CERT:-}
key=${QUILLMORE_SIGN_KEY:-}
pkcs12=${QUILLMORE_SIGN_PKCS12:-}
password_file=${QUILLMORE_SIGN_PASSWORD_FILE:-}
timestamp_url=${QUILLMORE_TIMESTAMP_URL:-}
while [ $# -gt 0 ]; do
  case $1 in
    --cert | --key | --pkcs12 | --password-file | --timestamp)
      [ $# -ge 2 ] || { echo "release: $1 needs a value" >&2; exit 2; } ;;
  esac
  case $1 in
    --cert) cert=$2 ;;
    --key) key=$2 ;;
    --pkcs12) pkcs12=$2 ;;
    --password-file) password_file=$2 ;;
    --timestamp) timestamp_url=$2 ;;
    *) echo "release: unknown argument $1" >&2; exit 2 ;;
  esac
  shift 2
done
if { [ -n "$cert" ] || [ -n "$key" ]; } && { [ -z "$cert" ] || [ -z "$key" ]; }; then
  echo "release: --cert and --key go together" >&2
  exit 2
fi

# What is released is a commit: changes not committed would be in the archive under its name.
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release: the tree has changes that are not committed" >&2
  exit 1
fi

build=build/release
rm -rf "$build"
cmake --preset windows-x86 -B "$build" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
targets=()
for path_file in "$build"/shipped/*.path; do
  targets+=("$(basename "$path_file" .path)")
done
cmake --build "$build" --parallel 2 --target "${targets[@]}" >/dev/null

stage=$build/stage
mkdir -p "$stage" dist
signing=()
if [ -n "$pkcs12" ]; then
  signing=(-pkcs12 "$pkcs12")
elif [ -n "$cert" ]; then
  signing=(-certs "$cert" -key "$key")
else
  echo "release: no certificate given, the programs are not signed" >&2
fi
if [ ${#signing[@]} -gt 0 ] && [ -n "$password_file" ]; then
  signing+=(-readpass "$password_file")
fi
if [ ${#signing[@]} -gt 0 ] && [ -n "$timestamp_url" ]; then
  signing+=(-ts "$timestamp_url")
fi
for target in "${targets[@]}"; do
  program=$(cat "$build/shipped/$target.path")
  if [ ${#signing[@]} -gt 0 ]; then
    osslsigncode sign "${signing[@]}" -h sha256 -n "$target" \
      -in "$program" -out "$stage/$(basename "$program")" >/dev/null
  else
    cp "$program" "$stage/"
  fi
done
cp samples/Quillmore.xml LICENSE "$stage/"
# Everything before the developers' part.
sed '/^## Development/,$d' README.md >"$stage/README.md"

# The same archive from the same files: fixed order, times and modes, no extra fields.
archive=$PWD/dist/Quillmore-$version.zip
commit_time=$(git log -1 --format=%ct)
rm -f "$archive"
(
  cd "$stage"
  sha256sum -- * >SHA256SUMS
  chmod 644 -- *
  touch -d "@$commit_time" -- *
  TZ=UTC zip -X -q "$archive" -- *
)
echo "dist/Quillmore-$version.zip: $(sha256sum "$archive" | cut -d' ' -f1)"
