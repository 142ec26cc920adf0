#!/usr/bin/env bash
# Makes the release packages from a finished build (make build), into DIST:
#   torvane_VERSION_amd64.deb               the Linux programs, for apt or dpkg
#   torvane-VERSION-windows-x64.zip         the Windows programs, a README.txt for Windows users
#                                           and the licences, to be unpacked anywhere
# Usage: scripts/make-dist.sh BUILD_FOLDER DIST_FOLDER
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
build=$(absolute "$1")
dist=$(absolute "$2")

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "make-dist: $build is not a configured build" >&2; exit 1; }
windows_app=$build/windows/app
for needed in "$build/app/torvane" "$build/app/torvane-batch" \
    "$windows_app/torvane.exe" "$windows_app/torvane-batch.exe"; do
    [ -e "$needed" ] || { echo "make-dist: $needed is missing; build first (make build)" >&2; exit 1; }
done
mkdir -p "$dist"

# The Debian package, through CPack's configuration in the build folder.
rm -rf "$build/packages"
(cd "$build" && cpack --config CPackConfig.cmake >"$build/cpack.log") ||
    { cat "$build/cpack.log" >&2; exit 1; }
deb=$(find "$build/packages" -maxdepth 1 -name '*.deb' | head -n 1)
[ -n "$deb" ] || { cat "$build/cpack.log" >&2; echo "make-dist: CPack made no .deb" >&2; exit 1; }
cp "$deb" "$dist/"
echo "$dist/$(basename "$deb")"

# The Windows zip: the programs without their debugging information, the README with Windows
# line ends, and the licence of every library linked into them.
name=torvane-$version-windows-x64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$name/licences"
for program in torvane.exe torvane-batch.exe; do
    x86_64-w64-mingw32-strip -o "$stage/$name/$program" "$windows_app/$program"
done
sed 's/$/\r/' "$root/docs/windows/README.txt" >"$stage/$name/README.txt"
# Debian's copyright files hold the notices and full licence texts of what was built in.
licences=(
    "libpng:libpng-dev"
    "zlib:libz-mingw-w64-dev"
    "libjpeg-turbo:libjpeg62-turbo-dev"
    "libwebp:libwebp-dev"
    "stb:libstb-dev"
    "CLI11:libcli11-dev"
    "nlohmann-json:nlohmann-json3-dev"
    "mingw-w64-runtime:mingw-w64-x86-64-dev"
    "gcc-runtime:gcc-mingw-w64-base"
)
for entry in "${licences[@]}"; do
    file=/usr/share/doc/${entry#*:}/copyright
    [ -e "$file" ] || { echo "make-dist: $file is missing" >&2; exit 1; }
    sed 's/$/\r/' "$file" >"$stage/$name/licences/${entry%%:*}.txt"
done
rm -f "$dist/$name.zip"
(cd "$stage" && cmake -E tar cf "$dist/$name.zip" --format=zip "$name")
echo "$dist/$name.zip"
