#!/usr/bin/env bash
# Sets up, builds, and runs the main job on celkit's own sample art:
# 24 cutouts linked into one animation, one cutout converted to a sprite,
# and the palette taken from the title picture.  Results land in out/.
# It ends by showing the animation with reelrun in a window where there is
# a display (Space steps a frame, Esc ends); where there is none, it writes
# the first frames as PNG pictures with the headless runner instead.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup-debian.sh" run

# The release preset (CMakePresets.json): optimised programs, no tests.
build="$root/build"
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j "$(nproc)")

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
echo

# The result on the screen.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/reelrun" ]; then
  echo "Showing out/walk.ani with reelrun: Space steps a frame, Esc ends."
  if (cd "$root" && "$build/reelrun" out/walk.ani out/game.pal); then
    exit 0
  fi
  echo "reelrun could not show a window; writing pictures instead."
else
  echo "No display to open a window on; writing pictures instead."
fi
keys=$(mktemp)
trap 'rm -f "$keys"' EXIT
for frame in 0 1 2 3; do
  printf 'shot %s/walk_frame%d.png\ntap space\n' "$out" "$frame" >>"$keys"
done
echo "tap esc" >>"$keys"
(cd "$root" && "$build/celkit-run" --keys "$keys" reelrun out/walk.ani out/game.pal)
echo "reelrun's screen with frames 0 to 3 of the animation:"
ls -l "$out"/walk_frame*.png
