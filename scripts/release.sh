#!/usr/bin/env bash
# Builds the shipped 32-bit programs from the commit checked out, which must be the whole tree,
# in a fresh build folder, checks their size and headers, and writes
# dist/Quillmore-<version>.zip: the programs, a sample Quillmore.xml, the users' part of the
# README and its reference pages in docs/, the changelog, the licence and SHA256SUMS; and
# beside it Quillmore-<version>.zip.sha256, the archive's own checksum, to be published apart
# from it. Given a code-signing certificate and its key, the programs are signed (Authenticode,
# SHA-256) before their checksums are taken.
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

# What is released is the commit checked out: refused while the tree holds anything else (a
# change, a file never added), which the one releasing would take for part of it.
if [ -n "$(git status --porcelain)" ]; then
  echo "release: the tree has changes or files that are not committed:" >&2
  git status --short >&2
  exit 1
fi

build=build/release
rm -rf "$build"
# Built from the commit itself, not from the work tree: nothing ignored or left over reaches
# the programs (the source root is an include folder). Nor does the shell's environment:
# compiler and linker flags (CFLAGS, CXXFLAGS, LDFLAGS, RCFLAGS), CMake's and make's variables.
source=$build/source
mkdir -p "$source"
git archive --format=tar HEAD | tar -x -C "$source"
clean=(env -i "PATH=$PATH" LC_ALL=C)
"${clean[@]}" cmake -S "$source" -B "$build/windows-x86" --preset windows-x86 >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/windows-x86/CMakeCache.txt")
targets=()
for path_file in "$build"/windows-x86/shipped/*.path; do
  targets+=("$(basename "$path_file" .path)")
done
"${clean[@]}" cmake --build "$build/windows-x86" --parallel 2 --target "${targets[@]}" >/dev/null
# The checks of the shipped programs that need no Wine: each one's size limit and PE header.
if ! checks=$("${clean[@]}" ctest --test-dir "$build/windows-x86" --no-tests=error \
                --output-on-failure -R '_(size|pe_header)$' 2>&1); then
  echo "$checks" >&2
  echo "release: the programs fail their size or header checks" >&2
  exit 1
fi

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
  program=$(cat "$build/windows-x86/shipped/$target.path")
  if [ ${#signing[@]} -gt 0 ]; then
    osslsigncode sign "${signing[@]}" -h sha256 -n "$target" \
      -in "$program" -out "$stage/$(basename "$program")" >/dev/null
  else
    cp "$program" "$stage/"
  fi
done
cp "$source/samples/Quillmore.xml" "$source/CHANGELOG.md" "$source/LICENSE" "$stage/"
# Everything before the developers' part, and the reference pages it links to beside it; the
# developers' pages in docs/development/ stay out with that part.
sed '/^## Development/,$d' "$source/README.md" >"$stage/README.md"
mkdir "$stage/docs"
cp "$source"/docs/*.md "$stage/docs/"

# The same archive from the same files: fixed order, times and modes, no extra fields, no
# entries for folders.
archive=$PWD/dist/Quillmore-$version.zip
commit_time=$(git log -1 --format=%ct)
rm -f "$archive" "$archive.sha256"
(
  cd "$stage"
  mapfile -t files < <(find . -type f -printf '%P\n' | sort)
  sha256sum -- "${files[@]}" >SHA256SUMS
  files+=(SHA256SUMS)
  chmod 644 -- "${files[@]}"
  touch -d "@$commit_time" -- "${files[@]}"
  TZ=UTC zip -X -D -q "$archive" -- "${files[@]}"
)
# Published apart from the archive, it shows a replaced archive too, not only a damaged one.
(cd dist && sha256sum -- "Quillmore-$version.zip" >"Quillmore-$version.zip.sha256")
echo "dist/Quillmore-$version.zip: $(cut -d' ' -f1 "$archive.sha256")"
