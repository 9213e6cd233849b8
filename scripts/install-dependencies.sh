#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine (as root), only when missing.
set -euo pipefail

packages=()
need() {  # need COMMAND-OR-FILE PACKAGE...
  if ! command -v "$1" >/dev/null 2>&1 && [ ! -e "$1" ]; then packages+=("${@:2}"); fi
}
need cmake cmake
need g++ g++
need make make
need python3 python3
need /usr/include/gtest/gtest.h libgtest-dev libgmock-dev
need i686-w64-mingw32-g++-win32 g++-mingw-w64-i686 binutils-mingw-w64-i686
need x86_64-w64-mingw32-g++-win32 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
# 64-bit Wine only: this machine runs no 32-bit code, and wine32 would break 64-bit Wine.
need /usr/lib/wine/wine64 wine wine64
# The 32-bit program's tests unpack 32-bit Wine privately (scripts/setup-wine32.sh).
need mmdebstrap mmdebstrap
need wixl wixl
need setarch util-linux
# Fuzzing, memcheck and static analysis.
need clang++-14 clang-14
need /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a libclang-rt-14-dev
need valgrind valgrind
need clang-tidy clang-tidy
# The release: its archive, Authenticode signing, and the throwaway certificate of its test.
need git git
need zip zip
need unzip unzip
need osslsigncode osslsigncode
need openssl openssl

if [ "${#packages[@]}" -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages (run as root to install): ${packages[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${packages[@]}"
fi

# PowerShell 7 for the detection script's tests, as a .NET tool inside the build tree.
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ ! -x "$repo/build/pwsh/pwsh" ]; then
  if ! command -v dotnet >/dev/null 2>&1; then
    echo "the detection script's tests need PowerShell 7.6.9, installed with the .NET SDK (8 or" \
      "later): install the package dotnet-sdk-8.0 from Microsoft's Debian repository" \
      "(https://learn.microsoft.com/dotnet/core/install/linux-debian), then run this again" >&2
    exit 1
  fi
  dotnet tool install PowerShell --version 7.6.9 --tool-path "$repo/build/pwsh"
fi
