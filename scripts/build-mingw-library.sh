#!/usr/bin/env bash
# Builds a C library for 64-bit Windows (static) from Debian's source package, once, into a
# folder of the build tree, with the library's own CMake build and our MinGW-w64 toolchain.
# Usage:
#   scripts/build-mingw-library.sh PACKAGE FOLDER PRODUCT [CMAKE_OPTION...]
# PACKAGE is the Debian source package (libpng1.6, libjpeg-turbo, libwebp), PRODUCT a file
# under FOLDER/prefix that exists once the build is done (lib/libpng16.a). The library and its
# headers are left in FOLDER/prefix. Does nothing when PRODUCT is already there.
#
# The machine's apt configuration has no deb-src lines and is left alone: apt reads a sources
# list of our own and keeps its lists and caches under FOLDER/apt.
set -euo pipefail

package=$1
folder=$2
product=$3
shift 3
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
prefix=$folder/prefix
[ -e "$prefix/$product" ] && exit 0

apt_dir=$folder/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:?}")
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$apt_dir/sources.list" <<SOURCES
deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename main
deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security $codename-security main
SOURCES
apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "Dir::Cache::pkgcache="
    -o "Dir::Cache::srcpkgcache="
    -o "APT::Sandbox::User=root"
)

echo "Fetching Debian's source package $package"
apt-get "${apt_options[@]}" -qq update
rm -rf "$folder/source"
mkdir -p "$folder/source"
# Newest version first; a mirror may list a version whose files it does not (yet) hold.
versions=$(apt-cache "${apt_options[@]}" showsrc "$package" | awk '/^Version:/ { print $2 }' |
    sort -u -V -r)
fetched=
for version in $versions; do
    if (cd "$folder/source" &&
        apt-get "${apt_options[@]}" -qq source "$package=$version" >/dev/null 2>"$folder/fetch.log"); then
        fetched=$version
        break
    fi
    rm -rf "${folder:?}/source"/*
done
[ -n "$fetched" ] || { cat "$folder/fetch.log" >&2; echo "build-mingw-library: cannot fetch $package" >&2; exit 1; }
source_dir=$(find "$folder/source" -mindepth 1 -maxdepth 1 -type d | head -n 1)
[ -n "$source_dir" ] || { echo "build-mingw-library: $package did not unpack" >&2; exit 1; }
echo "Building $package $fetched for x86_64-w64-mingw32"

cmake -S "$source_dir" -B "$folder/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    "$@" >"$folder/configure.log"
cmake --build "$folder/build" -j "${JOBS:-4}" >"$folder/build.log"
cmake --install "$folder/build" >"$folder/install.log"
[ -e "$prefix/$product" ] || { echo "build-mingw-library: no $product" >&2; exit 1; }
echo "$package for Windows is in $prefix"
