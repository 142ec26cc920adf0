#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Idempotent and quick when everything is there: dpkg is asked first and
# apt-get only runs for what is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    libpng-dev libjpeg-dev libwebp-dev libstb-dev libgtk-3-dev libcli11-dev nlohmann-json3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool xclip imagemagick python3 unzip
    seabios
    slurm-wlm munge
    nasm dosbox
    clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
        missing+=("$p")
    fi
done

# The Windows build (MinGW-w64, Wine): its own list, also used by make windows.
"$(dirname "$0")/install-windows-deps.sh"

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
# With the recommendations: GTK, Xvfb and ImageMagick have been tested with them (themes,
# icons, fonts for the screenshots).
"${sudo[@]}" apt-get install -y -qq "${missing[@]}"
