#!/usr/bin/env bash
# Sets up, builds, and runs the main job on celkit's own sample art:
# 24 cutouts linked into one animation, one cutout converted to a sprite,
# and the palette taken from the title picture.  Results land in out/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup-debian.sh" run

build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCELKIT_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

art="$build/art"
out="$root/out"
mkdir -p "$out"
"$build/cutreel" "$art/walk_" "$out/walk.ani" 24
echo
"$build/cutcel" "$art/walk_0.pcc" "$out/walk0.spr"
echo
"$build/huegrab" "$art/title.pcx" "$out/game.pal" || true # always ends with status 1
echo
ls -l "$out"
