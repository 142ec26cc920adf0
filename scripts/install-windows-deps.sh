#!/usr/bin/env bash
# Installs the Debian packages of the Windows build: the MinGW-w64 cross compiler (posix thread
# model, which has std::thread), zlib for MinGW, Wine to run the result, and what fetching and
# building libpng's source package needs. Idempotent and quick when everything is there: dpkg is
# asked first and apt-get only runs for what is missing.
set -euo pipefail

packages=(
    g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
    libz-mingw-w64-dev
    wine wine64
    dpkg-dev cmake ninja-build
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
        missing+=("$p")
    fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing for the Windows build: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
# Without the recommendations: Wine's recommended fonts, sound and media libraries are large and
# the console programs and plain windows run without them.
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
