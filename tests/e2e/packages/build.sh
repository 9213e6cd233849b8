#!/usr/bin/env bash
# Builds the sample product in every version into DIR: product-<version>.msi.
# Prints one line per package: version, product code, path.
set -euo pipefail
out=${1:?usage: build.sh DIR}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)

# version  product code (one per version, so that a major upgrade replaces the older product)
while read -r version code; do
  payload="$out/payload-$version"
  mkdir -p "$payload"
  printf '%s\r\n' "$version" >"$payload/version.txt"
  # wixl takes a file's source path relative to its working directory, and only relative.
  (cd "$payload" && wixl --arch x64 -D Version="$version" -D ProductCode="$code" \
    -o "$out/product-$version.msi" "$here/product.wxs")
  rm -rf "$payload"
  echo "$version $code $out/product-$version.msi"
done <<'VERSIONS'
2.0.5 {1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E205}
2.1.0 {1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E210}
2.1.0.5 {1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E215}
3.0.0 {1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E300}
VERSIONS
