#!/usr/bin/env bash
# Runs the release script in a fresh clone of HEAD, signing with a throwaway self-made
# certificate, and checks the archive: the files it holds, their checksums, and each program's
# signature, which verifies against that certificate and fails once one byte is changed.
#   release_archive.sh SOURCE-DIR VERSION PROGRAM-FILE-NAME...
set -euo pipefail
source_dir=$1 version=$2
shift 2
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
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Quillmore test signing" \
  -addext extendedKeyUsage=codeSigning -keyout "$scratch/key.pem" -out "$scratch/cert.pem" \
  2>/dev/null
"$scratch/clone/scripts/release.sh" --cert "$scratch/cert.pem" --key "$scratch/key.pem"

archive=$scratch/clone/dist/Quillmore-$version.zip
[ -f "$archive" ] || fail "no $archive"
expected=$(printf '%s\n' "$@" LICENSE Quillmore.xml README.md SHA256SUMS | LC_ALL=C sort)
held=$(unzip -Z1 "$archive" | LC_ALL=C sort)
[ "$held" = "$expected" ] || fail "holds $(echo $held), not $(echo $expected)"

unpacked=$scratch/unpacked
unzip -q "$archive" -d "$unpacked"
(cd "$unpacked" && sha256sum --quiet --check SHA256SUMS) || fail "checksums do not match"
! grep -q '^## Development' "$unpacked/README.md" || fail "README holds the developers' part"

for program in "$@"; do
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
