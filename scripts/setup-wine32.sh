#!/usr/bin/env bash
# Sets up 32-bit Wine for the end-to-end tests of the shipped 32-bit program, without touching
# the host's packages: this kernel runs no 32-bit code, and wine32 installed system-wide breaks
# the host's 64-bit Wine. Instead, the i386 Wine of the host's Wine version is unpacked into a
# private root and its loader runs under qemu-i386 (user-mode emulation), paired with a copy of
# the host's 64-bit loader so that each starts the other for programs of the other bitness.
#
# Usage: scripts/setup-wine32.sh [DIR]    (default build/wine32, kept for later runs)
# Afterwards, with WINESERVER set to the host's wineserver64 (both halves share one server):
#   DIR/root/usr/lib/wine/wine64   the loader to start everything with (64-bit prefixes)
#   DIR/root/usr/lib/wine/wine     the 32-bit loader alone (32-bit prefixes)
set -euo pipefail
self=$(realpath "$0")
dir=$(realpath -m "${1:-$(dirname "$self")/../build/wine32}")
start=$SECONDS

version=$(dpkg-query -W -f '${Version}' wine64)
# A new host Wine or a change to this script makes a new set-up.
stamp="$version $(sha256sum <"$self" | cut -c1-16)"
if [ "$(cat "$dir/ready" 2>/dev/null)" = "$stamp" ]; then
  echo "32-bit Wine $version in $dir is ready"
  exit 0
fi
if ! command -v mmdebstrap >/dev/null; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "mmdebstrap is missing (run as root to install it)" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends mmdebstrap
fi

codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
if [ -e "$dir" ] && [ ! -e "$dir/ready" ]; then
  echo "$dir exists and is no set-up of this script: not replacing it" >&2
  exit 1
fi
work="$dir.new"
rm -rf "$work" "$dir"
mkdir -p "$work"
root="$work/root"
# Only the listed packages and their dependencies, unpacked; nothing is configured or run.
mmdebstrap --quiet --variant=extract --architectures=i386 \
  --include="wine32=$version,libwine=$version,libz-mingw-w64" "$codename" "$root"
# The stable release's qemu (7.2) costs about a minute of CPU per process start; its backport
# does not. Its package is static, so the one binary is all that is needed.
mmdebstrap --quiet --variant=extract --architectures=amd64 --include=qemu-user-static \
  "$codename-backports" "$work/qemu"

loaders="$root/usr/lib/wine"
mv "$work/qemu/usr/bin/qemu-i386" "$loaders/qemu-i386"
rm -rf "$work/qemu"
qemu=$("$loaders/qemu-i386" --version | head -1)
qemu_major=$(echo "$qemu" | sed -n 's/^qemu-i386 version \([0-9]*\).*/\1/p')
if [ "${qemu_major:-0}" -lt 8 ]; then
  echo "qemu-i386 of version 8 or newer needed, got: $qemu" >&2
  exit 1
fi

# Wine starts a child of the other bitness through the loader it was started as, with a
# trailing "64" added or removed, looked up in the directory of its real executable. So both
# halves sit in one directory under names that differ by that suffix: "wine", a script that
# runs the i386 loader under emulation, and "wine64", a copy (a link would resolve to the
# host's directory, which has no 32-bit half).
mv "$loaders/wine" "$loaders/wine-i386"
cp /usr/lib/wine/wine64 "$loaders/wine64"
cat >"$loaders/wine" <<'EOF'
#!/bin/sh
here=$(dirname "$(readlink -f "$0")")
exec "$here/qemu-i386" -L "${here%/usr/lib/wine}" -0 "$here/wine" "$here/wine-i386" "$@"
EOF
chmod +x "$loaders/wine"
# The 64-bit loader finds its libraries relative to its own directory.
mkdir -p "$root/usr/lib/x86_64-linux-gnu"
ln -s /usr/lib/x86_64-linux-gnu/wine "$root/usr/lib/x86_64-linux-gnu/wine"

# What libwine's install script would have done: zlib1.dll as a builtin DLL (its DOS stub
# text replaced by Wine's builtin mark), else user32 fails to load and wineboot stalls.
zlib="$root/usr/i686-w64-mingw32/lib/zlib1.dll"
{
  head -c 64 "$zlib"
  printf 'Wine builtin DLL\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
  tail -c +97 "$zlib"
} >"$root/usr/lib/i386-linux-gnu/wine/i386-windows/zlib1.dll"

echo "$stamp" >"$work/ready"
mv "$work" "$dir"
echo "32-bit Wine $version with $qemu set up in $dir in $((SECONDS - start)) s"
