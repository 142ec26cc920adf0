#!/usr/bin/env bash
# The release packages as a user meets them: scripts/make-dist.sh makes both into a folder of
# their own; the zip holds the two programs, README.txt and the licences and nothing of the
# build, and unpacked alone (no build tree, no MinGW beside it) its torvane-batch.exe converts
# a JPEG under Wine to the same files as the Linux program; the Debian package names the
# shared libraries it needs and its torvane-batch, unpacked, runs.
#
# Usage: make_dist_test.sh BUILD_FOLDER ROM SAMPLES WORK_DIR WINE_PREFIX
set -euo pipefail
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
build=$(absolute "$1")
rom=$(absolute "$2")
samples=$(absolute "$3")
work=$(absolute "$4")
prefix=$(absolute "$5")
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

"$here/make-dist.sh" "$build" "$work/dist" >"$work/make-dist.log" 2>&1 ||
    { cat "$work/make-dist.log"; echo "FAIL: make-dist.sh"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip=$work/dist/torvane-$version-windows-x64.zip
deb=$work/dist/torvane_${version}_amd64.deb
for made in "$zip" "$deb"; do
    [ -e "$made" ] || { ls -l "$work/dist"; echo "FAIL: $made was not made"; exit 1; }
done

# --- The zip --------------------------------------------------------------------------------
top=torvane-$version-windows-x64
expected="$top/
$top/README.txt
$top/licences/
$top/licences/CLI11.txt
$top/licences/gcc-runtime.txt
$top/licences/libjpeg-turbo.txt
$top/licences/libpng.txt
$top/licences/libwebp.txt
$top/licences/mingw-w64-runtime.txt
$top/licences/nlohmann-json.txt
$top/licences/stb.txt
$top/licences/zlib.txt
$top/torvane-batch.exe
$top/torvane.exe"
listing=$(unzip -Z1 "$zip" | sort)
if [ "$listing" != "$expected" ]; then
    fail "the zip holds other files"
    diff <(echo "$expected") <(echo "$listing") || true
else
    echo "ok   zip: the two programs, README.txt and 9 licences"
fi
mkdir -p "$work/unpacked"
(cd "$work/unpacked" && unzip -q "$zip")
readme=$work/unpacked/$top/README.txt
grep -q '5788005.u33' "$readme" || fail "README.txt does not say where the ROM goes"
grep -q $'\r$' "$readme" || fail "README.txt has no Windows line ends"
for licence in "$work/unpacked/$top/licences/"*.txt; do
    [ "$(wc -c <"$licence")" -gt 200 ] || fail "${licence##*/} is nearly empty"
done

# The unpacked programs alone: a folder with a picture and the ROM, nothing else.
unset DISPLAY WAYLAND_DISPLAY
. "$here/../app/windows_wine.sh"
wine_prepare "$prefix" "$work/wineboot.log"
for side in linux windows; do
    mkdir -p "$work/$side"
    cp "$samples/formats/circle_1920x1080.jpg" "$work/$side/photo.jpg"
    cp "$rom" "$work/$side/5788005.u33"
done
(cd "$work/linux" && "$build/app/torvane-batch" -q photo.jpg) || fail "Linux torvane-batch failed"
status=0
(cd "$work/windows" && timeout 300 wine "$work/unpacked/$top/torvane-batch.exe" -q photo.jpg) \
    >"$work/wine.log" 2>&1 </dev/null || status=$?
if [ $status -ne 0 ]; then
    fail "the unpacked torvane-batch.exe exited $status"
    cat "$work/wine.log"
else
    same=0
    for file in "$work/linux/"photo_out.*; do
        if cmp -s "$file" "$work/windows/${file##*/}"; then
            same=$((same + 1))
        else
            fail "unpacked torvane-batch.exe: ${file##*/} differs"
        fi
    done
    [ $same -ge 4 ] && echo "ok   unpacked torvane-batch.exe: $same files as on Linux"
fi

# --- The Debian package ---------------------------------------------------------------------
[ "$(dpkg-deb -f "$deb" Package)" = torvane ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libgtk-3-0 libpng16-16 libjpeg62-turbo libwebp7; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for path in ./usr/bin/torvane ./usr/bin/torvane-batch ./usr/share/doc/torvane/README.md; do
    grep -qx -- "$path" <<<"$contents" || fail "the package lacks $path"
done
dpkg-deb -x "$deb" "$work/deb"
installed=$("$work/deb/usr/bin/torvane-batch" --version) || fail "the packaged torvane-batch failed"
if [ "$installed" = "torvane-batch $version" ]; then
    echo "ok   deb: torvane $version, Depends: $depends"
else
    fail "the packaged torvane-batch says '$installed'"
fi

if [ $failures -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "all passed"
