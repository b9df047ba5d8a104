#!/usr/bin/env bash
# celinfo on many files in one process beside ImageMagick's identify on the
# same files: FILES/2 cutouts (the sample art's 64 x 64 walking figure,
# copied) and FILES/2 indexed PNGs of them (celkit's own celpng), measured
# with hyperfine in one run.
#
#   bench/celinfo.sh [BUILD_DIR] [FILES]      defaults: build, 1000
#
# Needs hyperfine and ImageMagick; every file goes to /dev/shm.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
files=${2:-1000}
work=/dev/shm/celkit-celinfo-$$
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"

"$build/huegrab" "$build/art/walk_0.pcc" "$work/game.pal" >/dev/null || true
for i in $(seq 0 $((files / 2 - 1))); do
  cp "$build/art/walk_$((i % 24)).pcc" "$work/c_$i.pcc"
done
for i in $(seq 0 23); do
  "$build/cutcel" "$build/art/walk_$i.pcc" "$work/w.spr" >/dev/null
  "$build/celpng" sprite "$work/w.spr" "$work/game.pal" "$work/p_$i.png" >/dev/null
done
for i in $(seq 24 $((files / 2 - 1))); do
  cp "$work/p_$((i % 24)).png" "$work/p_$i.png"
done
rm -f "$work/w.spr" "$work/game.pal"
cd "$work"
hyperfine --warmup 2 --runs 15 -N \
  "$build/celinfo $(echo c_*.pcc p_*.png)" \
  "identify $(echo c_*.pcc p_*.png)"
