#!/usr/bin/env bash
# celview and reelrun: whole headless runs (celkit-run with a key script)
# timed with hyperfine, on the sample art converted into /dev/shm: celview
# to its first key, reelrun stepped through 24 frames.
#
#   bench/viewers.sh [BUILD_DIR]     (default: build)
#
# Needs hyperfine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=/dev/shm/celkit-bench-viewers-$$
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
cd "$work"
"$build/cutreel" "$build/art/walk_" walk.ani 24 >/dev/null
"$build/cutcel" "$build/art/walk_0.pcc" walk0.spr >/dev/null
"$build/huegrab" "$build/art/title.pcx" game.pal >/dev/null || true # ends with 1 always
printf 'tap space\n' >key.keys
{
  for _ in $(seq 24); do echo "tap space"; done
  echo "tap esc"
} >steps.keys

echo "== celview to its first key (target < 100 ms)"
hyperfine --warmup 5 --runs 50 -N "$build/celkit-run --keys key.keys celview walk0.spr game.pal"
echo "== reelrun through 24 frames (target < 100 ms)"
hyperfine --warmup 5 --runs 50 -N "$build/celkit-run --keys steps.keys reelrun walk.ani game.pal"
