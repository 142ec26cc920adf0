#!/usr/bin/env bash
# Smoke test of the Windows programs under Wine (64-bit): torvane-batch.exe converts bundled
# samples in several modes and formats and every output file must be byte-identical to the Linux
# torvane-batch's on the same input; a missing input exits 1 with the system's own text; and
# torvane.exe without an argument (and no display for its file dialog) ends with status 0.
#
# Usage: windows_smoke_test.sh WINDOWS_APP_DIR LINUX_TORVANE_BATCH ROM SAMPLES WORK_DIR PREFIX
set -euo pipefail

# The cases run in folders of their own: every path is made absolute first.
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
windows_app=$(absolute "$1")
linux_batch=$(absolute "$2")
rom=$(absolute "$3")
samples=$(absolute "$4")
work=$5
prefix=$(absolute "$6")

batch_exe=$windows_app/torvane-batch.exe
torvane_exe=$windows_app/torvane.exe
for needed in "$batch_exe" "$torvane_exe" "$linux_batch" "$rom"; do
    [ -e "$needed" ] || { echo "missing: $needed" >&2; exit 1; }
done
command -v convert >/dev/null || { echo "ImageMagick's convert is missing" >&2; exit 1; }

mkdir -p "$work"
work=$(cd "$work" && pwd)

# Wine in the build tree's prefix, with no display: nothing may pop up.
unset DISPLAY WAYLAND_DISPLAY
. "$(dirname "$0")/windows_wine.sh"
wine_prepare "$prefix" "$work/wineboot.log"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run_case NAME INPUT_SOURCE INPUT_NAME ARGS...: the same conversion on both systems, each in a
# folder of its own holding a copy of the input and the ROM, then the two folders compared.
run_case() {
    local name=$1 source=$2 input=$3
    shift 3
    local dir=$work/$name
    rm -rf "$dir"
    mkdir -p "$dir/linux" "$dir/windows"
    for side in linux windows; do
        cp "$source" "$dir/$side/$input"
        cp "$rom" "$dir/$side/5788005.u33"
    done
    local status=0
    (cd "$dir/linux" && "$linux_batch" -q "$@" "$input") >"$dir/linux.log" 2>&1 || status=$?
    if [ $status -ne 0 ]; then
        fail "$name: Linux torvane-batch exited $status"
        cat "$dir/linux.log"
        return
    fi
    local started=$SECONDS
    (cd "$dir/windows" && timeout 600 wine "$batch_exe" -q "$@" "$input") \
        >"$dir/windows.log" 2>&1 </dev/null || status=$?
    local seconds=$((SECONDS - started))
    if [ $status -ne 0 ]; then
        fail "$name: torvane-batch.exe exited $status"
        cat "$dir/windows.log"
        return
    fi
    local expected actual
    expected=$(cd "$dir/linux" && ls)
    actual=$(cd "$dir/windows" && ls)
    if [ "$expected" != "$actual" ]; then
        fail "$name: different files written"
        diff <(echo "$expected") <(echo "$actual") || true
        return
    fi
    local outputs=0 differing=0 file
    for file in "$dir/linux/"*_out.*; do
        outputs=$((outputs + 1))
        if ! cmp -s "$file" "$dir/windows/${file##*/}"; then
            fail "$name: ${file##*/} differs"
            cmp "$file" "$dir/windows/${file##*/}" || true
            differing=$((differing + 1))
        fi
    done
    if [ $outputs -lt 4 ]; then
        fail "$name: only $outputs output files"
        return
    fi
    [ $differing -eq 0 ] || return 0
    echo "ok   $name: $outputs files identical ($* $input; ${seconds} s under Wine)"
}

# A non-ASCII name: the arguments must reach the program as UTF-8 and the outputs be named after
# it.
run_case 1bpp "$samples/chelsea_320x200.png" "chelsea_é€😀.png"
run_case 2bpp_auto_background "$samples/coffee_320x200.png" coffee.png --mode 2bpp --background auto
run_case text40_height8 "$samples/reef_320x200.png" reef.png --mode text40 --char-height 8
convert "$samples/tuxfarmer_320x200.png" -crop 96x48+112+76 +repage "PNG24:$work/crop.png"
run_case auto_crop "$work/crop.png" crop.png --mode auto
# The other picture formats and the fitting of large pictures (libjpeg-turbo, libwebp and the
# stb decoders and resampler, all cross-built).
run_case jpeg_fitted "$samples/formats/circle_1920x1080.jpg" circle.jpg
run_case gif_fitted "$samples/formats/circle_800x600.gif" circle.gif --mode 2bpp
run_case webp_cover "$samples/formats/reef_640x480.webp" reef.webp --fit cover --size 320x200
convert "$samples/chelsea_320x200.png" -strip "BMP3:$work/chelsea.bmp"
run_case bmp "$work/chelsea.bmp" chelsea.bmp

# Inputs that fail: exit status 1 and one line naming the argument: a missing input with the
# Windows path and the system's text (Wine's text for ERROR_FILE_NOT_FOUND); names Windows
# cannot have, with the reason (no wildcard is expanded; < > " are not allowed in names).
missing=$work/missing
rm -rf "$missing"
mkdir -p "$missing"
windows_dir=$(winepath -w "$missing" 2>/dev/null)
expect_failure() {
    local name=$1 expected=$2 status=0
    (cd "$missing" && wine "$batch_exe" "$name") >"$missing/stdout" 2>"$missing/stderr" \
        </dev/null || status=$?
    local actual
    actual=$(tr -d '\r' <"$missing/stderr")
    if [ $status -ne 1 ]; then
        fail "input $name: exit status $status, not 1"
    elif [ "$actual" != "$expected" ]; then
        fail "input $name: message"
        echo "  expected: $expected"
        echo "  actual:   $actual"
    else
        echo "ok   input $name: exit 1, \"$actual\""
    fi
}
expect_failure nothing.png "torvane-batch: Opening file $windows_dir\\nothing.png : File not found."
expect_failure '*.png' 'torvane-batch: input picture "*.png": Invalid path (Windows file names cannot hold * or ?; the program expands no wildcards)'
expect_failure 'a<b.png' 'torvane-batch: input picture "a<b.png": Invalid path (Windows file names cannot hold " < or >)'

# torvane.exe without an argument asks for a picture in a file dialog; with no display to show
# one here it ends at once: exit status 0, nothing written, at most the syntax line.
status=0
(cd "$missing" && wine "$torvane_exe") >"$missing/syntax" 2>&1 </dev/null || status=$?
syntax=$(grep -v '^[0-9a-f]*:\(fixme\|err\|warn\):' "$missing/syntax" || true)
if [ $status -ne 0 ]; then
    fail "torvane.exe without argument: exit status $status"
elif [ -n "$syntax" ] && ! [[ $syntax =~ ^Syntax:\ .*torvane\.exe\ \<input\ file\ name\.png\>$ ]]; then
    fail "torvane.exe without argument printed: $syntax"
elif ls "$missing"/*_out.* >/dev/null 2>&1; then
    fail "torvane.exe without argument wrote files"
else
    echo "ok   torvane.exe without argument and display: exit 0, nothing written"
fi

if [ $failures -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "all passed"
