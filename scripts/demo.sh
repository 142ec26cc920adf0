#!/usr/bin/env bash
# Converts a bundled sample with the batch front end into out/demo/ and says where the results
# are. Usage: scripts/demo.sh [BUILD_FOLDER]
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
case $build in /*) ;; *) build=$root/$build ;; esac
batch=$build/app/torvane-batch
rom=$build/rom/5788005.u33
for needed in "$batch" "$rom"; do
    if [ ! -e "$needed" ]; then
        echo "demo: $needed is missing; build first (make demo does)" >&2
        exit 1
    fi
done

out=$root/out/demo
mkdir -p "$out"
cp "$root/samples/chelsea_320x200.png" "$out/chelsea.png"
# The stand-in ROM only matters to the text modes; the default 1bpp match does not read it.
cp "$rom" "$out/"
cd "$out"
echo "Converting samples/chelsea_320x200.png (a photograph, 320 x 200) with torvane-batch:"
"$batch" chelsea.png
echo
echo "The outputs are in $out:"
ls -l chelsea_out.*
echo
echo "chelsea_out.png is the picture as a composite monitor would show the CGA data;"
echo "chelsea_out.dat is the video memory (16000 bytes for 640 x 200 in 1bpp graphics)."
