#!/usr/bin/env bash
# grabcel: the whole headless run of a save (celkit-run with a key script
# that moves and sizes the box, saves it and ends), timed with hyperfine.
#
#   bench/grabcel.sh [BUILD_DIR]     (default: build; target: under 200 ms)
#
# Needs hyperfine and the sample art of the build (BUILD_DIR/art/title.pcx).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=/dev/shm/celkit-bench-grabcel-$$
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
cd "$work"
cp "$build/art/title.pcx" .
cat >save.keys <<'KEYS'
tap right
tap down
press l_shift
tap right
release l_shift
press ctrl
tap down
release ctrl
tap enter
type y
tap enter
type crop
tap enter
tap space
tap esc
KEYS
echo "== whole run: celkit-run --keys save.keys grabcel title.pcx (target < 200 ms)"
hyperfine --warmup 3 --runs 30 -N "$build/celkit-run --keys save.keys grabcel title.pcx"
