#!/usr/bin/env bash
# Runs the release script in a fresh clone of HEAD: first on trees that are not the commit,
# which it must refuse, then with an ignored header in the tree and build flags in the
# environment, neither of which may reach the build, signing with a throwaway self-made
# certificate. Checks each program as built, before signing, against its size limit, and the
# archive: its checksum beside it, the files it holds (the changelog and a sample with Windows
# line ends among them), their checksums, and each program's
# signature, which verifies against that certificate and fails once one byte is changed; and
# that the archive's README and the reference pages beside it name nothing their readers never
# see and link to nothing the archive lacks, and that their osslsigncode example works as
# written.
#   release_archive.sh SOURCE-DIR VERSION PROGRAM-FILE-NAME:MAX-SIZE...
set -euo pipefail
source_dir=$1 version=$2
shift 2
programs=() limits=()
for program_limit in "$@"; do
  programs+=("${program_limit%:*}")
  limits+=("${program_limit##*:}")
done
if ! git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
  echo "skipped: $source_dir is not a git checkout, so there is nothing to clone"
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "release archive: $*" >&2
  exit 1
}

git clone --quiet "$source_dir" "$scratch/clone"
clone=$scratch/clone

# A tree that is not the commit is refused before anything is built: a file changed, one
# staged, one never added (the source root is an include folder: a header there would be built
# in). Each is undone before the next.
refused() {
  if "$clone/scripts/release.sh" >"$scratch/refused.log" 2>&1; then
    fail "released a tree with a file $1"
  fi
  grep -q "not committed" "$scratch/refused.log" ||
    { cat "$scratch/refused.log" >&2; fail "a file $1: refused without the reason"; }
  [ ! -e "$clone/build/release" ] || fail "a file $1: built before refusing"
  echo "a tree with a file $1: refused"
}
echo "// changed" >>"$clone/app/main.cpp"
refused changed
git -C "$clone" checkout -- app/main.cpp
echo "// staged" >>"$clone/app/main.cpp"
git -C "$clone" add app/main.cpp
refused staged
git -C "$clone" reset --quiet --hard
echo "#error not committed" >"$clone/stdint.h"
refused "never added"
# Ignored, the same file is no change; but the release is built from the commit alone.
echo "stdint.h" >>"$clone/.git/info/exclude"

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Quillmore test signing" \
  -addext extendedKeyUsage=codeSigning -keyout "$scratch/key.pem" -out "$scratch/cert.pem" \
  2>/dev/null
# Flags from the shell that break any build they reach: the release must not see them.
CFLAGS="-include /nonexistent/cflags-reached-the-build.h" \
CXXFLAGS="-include /nonexistent/cxxflags-reached-the-build.h" \
LDFLAGS="-Wl,--ldflags-reached-the-build" RCFLAGS="--rcflags-reached-the-build" \
  "$clone/scripts/release.sh" --cert "$scratch/cert.pem" --key "$scratch/key.pem"

for i in "${!programs[@]}"; do
  size=$(wc -c <"$clone/build/release/windows-x86/${programs[i]}")
  [ "$size" -le "${limits[i]}" ] || fail "${programs[i]}: $size bytes, more than ${limits[i]}"
  echo "${programs[i]}: $size bytes as released (at most ${limits[i]})"
done

archive=$clone/dist/Quillmore-$version.zip
[ -f "$archive" ] || fail "no $archive"
# The archive's own checksum beside it: one line, as sha256sum -c reads it in dist/.
[ -f "$archive.sha256" ] || fail "no $archive.sha256"
printf '%s  %s\n' "$(sha256sum <"$archive" | cut -d' ' -f1)" "Quillmore-$version.zip" |
  cmp -s - "$archive.sha256" || fail "$archive.sha256 is not the archive's checksum line"
(cd "$clone/dist" && sha256sum --quiet --strict --check "Quillmore-$version.zip.sha256") ||
  fail "sha256sum -c does not read $archive.sha256"
# The reference pages beside the README, the developers' ones in docs/development/ left out.
pages=$(cd "$clone" && git ls-files 'docs/*.md' | grep -v '^docs/development/' || true)
[ -n "$pages" ] || fail "the source tree has no reference pages in docs/"
expected=$(printf '%s\n' "${programs[@]}" CHANGELOG.md LICENSE Quillmore.xml README.md SHA256SUMS \
  $pages | LC_ALL=C sort)
held=$(unzip -Z1 "$archive" | LC_ALL=C sort)
[ "$held" = "$expected" ] || fail "holds $(echo $held), not $(echo $expected)"

unpacked=$scratch/unpacked
unzip -q "$archive" -d "$unpacked"
(cd "$unpacked" && sha256sum --quiet --check SHA256SUMS) || fail "checksums do not match"
grep -q '  docs/' "$unpacked/SHA256SUMS" || fail "SHA256SUMS has no checksum of docs/"
! grep -q '^## Development' "$unpacked/README.md" || fail "README holds the developers' part"
for page in $pages; do
  cmp -s "$clone/$page" "$unpacked/$page" || fail "$page is not the source tree's"
done
unpacked_pages=("$unpacked/README.md")
for page in $pages; do unpacked_pages+=("$unpacked/$page"); done
bash "$(dirname "$0")/readme_words.sh" "${unpacked_pages[@]}" --release-copy ||
  fail "the archive's README or docs/ names what its readers never see"
# Every link between the pages leads to a file the archive holds: none into the developers' part.
for page in "${unpacked_pages[@]}"; do
  links=$(grep -o '](\([^)#:]*\)[)#]' "$page" | sed 's/^](//; s/[)#]$//' || true)
  for link in $links; do
    [ -f "$(dirname "$page")/$link" ] ||
      fail "${page#"$unpacked/"} links to $link, which the archive lacks"
  done
done
bash "$(dirname "$0")/readme_words.sh" "$unpacked/CHANGELOG.md" --release-copy ||
  fail "the archive's changelog names what its readers never see"
grep -q '^## Unreleased$\|^## [0-9]' "$unpacked/CHANGELOG.md" || fail "CHANGELOG.md has no version"
# The sample as Windows' own editors show it, and not to be taken for a real product's file.
sample=$unpacked/Quillmore.xml
[ "$(grep -c $'\r$' "$sample")" -eq "$(wc -l <"$sample")" ] || fail "Quillmore.xml: not all CR LF"
grep -q '<!--.*example' "$sample" || fail "Quillmore.xml does not say its values are an example"

for program in "${programs[@]}"; do
  osslsigncode verify -CAfile "$scratch/cert.pem" -in "$unpacked/$program" >"$scratch/verify.log" \
    2>&1 || { cat "$scratch/verify.log" >&2; fail "$program: signature does not verify"; }
  # One byte in the middle of the signed file: program code, covered by the signature.
  tampered=$scratch/tampered-$program
  cp "$unpacked/$program" "$tampered"
  offset=$(( $(wc -c <"$tampered") / 2 ))
  byte=$(od -An -tu1 -j "$offset" -N1 "$tampered")
  other_byte=$(( (byte + 1) % 256 ))
  printf "$(printf '\\%03o' "$other_byte")" |
    dd of="$tampered" bs=1 seek="$offset" conv=notrunc status=none
  cmp -s "$unpacked/$program" "$tampered" && fail "$program: byte $offset not changed"
  if osslsigncode verify -CAfile "$scratch/cert.pem" -in "$tampered" >/dev/null 2>&1; then
    fail "$program: signature still verifies with byte $offset changed"
  fi
  echo "$program: signed, verified, and refused once byte $offset is changed"
done

# The osslsigncode example of the archive's docs/checking-and-signing.md, run in a folder of its
# own on the program as built: a password-protected PKCS#12 file with the password in a file,
# and a time-stamp server on loopback in place of the example's.
example_url=http://timestamp.example.com
commands=$(awk '/^On Linux, with `osslsigncode`/ { found = 1; next }
                found && /^    / { print substr($0, 5); taken = 1; next }
                found && taken && /^[^ ]/ { exit }' "$unpacked/docs/checking-and-signing.md")
case $commands in
  *osslsigncode\ sign*"-ts $example_url"*) ;;
  *) fail "no osslsigncode command with -ts $example_url in the example: $commands" ;;
esac
read -r -a words <<<"$(grep 'osslsigncode sign' <<<"$commands")"
pkcs12='' password_file='' input='' output=''
for i in "${!words[@]}"; do
  case ${words[i]} in
    -pkcs12) pkcs12=${words[i + 1]} ;;
    -readpass) password_file=${words[i + 1]} ;;
    -in) input=${words[i + 1]} ;;
    -out) output=${words[i + 1]} ;;
  esac
done
[ -n "$pkcs12" ] && [ -n "$password_file" ] && [ -n "$input" ] && [ -n "$output" ] ||
  fail "the osslsigncode example lacks -pkcs12, -readpass, -in or -out: $commands"
signing=$scratch/readme-signing
mkdir "$signing"
cp "$clone/build/release/windows-x86/$input" "$signing/$input"
echo "a pass phrase with blanks" >"$signing/$password_file"
openssl pkcs12 -export -inkey "$scratch/key.pem" -in "$scratch/cert.pem" \
  -passout "file:$signing/$password_file" -out "$signing/$pkcs12"

time_stamps=$scratch/time-stamps
mkdir "$time_stamps"
echo 01 >"$time_stamps/serial"
cat >"$time_stamps/tsa.cnf" <<'CONFIG'
[ tsa ]
default_tsa = test_tsa
[ test_tsa ]
serial = ./serial
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
signer_digest = sha256
CONFIG
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Quillmore test time stamps" \
  -addext "extendedKeyUsage=critical,timeStamping" -keyout "$time_stamps/tsa-key.pem" \
  -out "$time_stamps/tsa-cert.pem" 2>/dev/null
python3 "$(dirname "$0")/time_stamp_server.py" "$time_stamps" >"$time_stamps/port" &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do [ -s "$time_stamps/port" ] && break; sleep 0.1; done
[ -s "$time_stamps/port" ] || fail "the time-stamp server did not start"
local_url=http://127.0.0.1:$(cat "$time_stamps/port")

(cd "$signing" && bash -euo pipefail -c "${commands//$example_url/$local_url}") \
  >"$scratch/readme-signing.log" 2>&1 ||
  { cat "$scratch/readme-signing.log" >&2; fail "the osslsigncode example failed"; }
osslsigncode verify -CAfile "$scratch/cert.pem" -TSA-CAfile "$time_stamps/tsa-cert.pem" \
  -in "$signing/$output" >"$scratch/verify.log" 2>&1 ||
  { cat "$scratch/verify.log" >&2; fail "the osslsigncode example: signature does not verify"; }
grep -q "Timestamp Server Signature verification: ok" "$scratch/verify.log" ||
  { cat "$scratch/verify.log" >&2; fail "the osslsigncode example: no verified time stamp"; }
echo "the osslsigncode example: signed $output, time-stamped, verified"
