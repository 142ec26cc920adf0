#!/usr/bin/env bash
# Converts a bundled sample with the batch front end into out/demo/.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/out/demo"
cp "$root/samples/chelsea_320x200.png" "$root/out/demo/chelsea.png"
cp "$root/$build/rom/5788005.u33" "$root/out/demo/"
cd "$root/out/demo"
"$root/$build/app/torvane-batch" chelsea.png
ls -l "$root/out/demo"
