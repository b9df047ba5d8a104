#!/usr/bin/env bash
# The size of `celpng gif`'s animations beside gifsicle -O2's optimisation of
# the same frames, on two animations:
#   - the walk: the 24 walk cutouts of BUILD_DIR/art through cutreel, the
#     palette of title.pcx through huegrab (64 x 64, a figure in place);
#   - a 100-frame animation made here from the walk frames: the figure
#     walking and bobbing over a clear screen, then over an opaque floor,
#     standing still for 10 frames, one pixel blinking, cut off at the
#     right edge by smaller frames, and gone for a frame (160 x 120).
# gifsicle optimises the frames as they are shown (it composes them
# first).  "whole frames" is celpng's GIF undone into whole frames by
# gifsicle --unoptimize; the gifsicle -O2 column is the smaller of its
# optimisation of that and of celpng's GIF itself, and the ratio is
# celpng's size over it.  Then the
# peak resident memory of `celpng gif` on each (/usr/bin/time -v).
#
#   bench/gif.sh [BUILD_DIR]        default: build
#
# Needs gifsicle and /usr/bin/time; every output goes to /dev/shm.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
art=$build/art
work=/dev/shm/celkit-gif-$$
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"

"$build/cutreel" "$art/walk_" "$work/walk.ani" 24 >/dev/null
"$build/huegrab" "$art/title.pcx" "$work/title.pal" >/dev/null || true # always status 1
python3 - "$work/walk.ani" "$work/hundred.ani" <<'PY'
import math, struct, sys
data = open(sys.argv[1], 'rb').read()
count, at, walk = struct.unpack_from('<h', data)[0], 2, []
for _ in range(count):
    w, h = struct.unpack_from('<hh', data, at)
    walk.append((w, h, data[at + 4:at + 4 + w * h]))
    at += 4 + w * h
floor = sorted(set(walk[0][2]) - {0})[:4]  # colours of the figure itself
frames = []
for i in range(100):
    width, height = (120, 120) if 70 <= i < 80 else (160, 120)
    screen = bytearray(width * height)
    if i >= 30:  # an opaque floor with a pattern, under the figure's feet
        for y in range(90, height):
            for x in range(width):
                screen[y * width + x] = floor[(x // 8 + y // 4) % len(floor)]
    step = min(i, 40) if i < 50 else i - 10  # still from 40 to 49
    w, h, pixels = walk[step % len(walk)]
    left = (step * 3) % (160 - w)
    top = 30 + round(8 * math.sin(step / 4))
    if i != 85:  # gone for one frame
        for y in range(h):
            for x in range(w):
                p = pixels[y * w + x]
                if p and left + x < width and top + y < height:
                    screen[(top + y) * width + left + x] = p
    if i % 2 and 60 <= i < 70:  # one pixel blinking
        screen[5 * width + 150] = floor[0]
    frames.append(struct.pack('<hh', width, height) + bytes(screen))
open(sys.argv[2], 'wb').write(struct.pack('<h', len(frames)) + b''.join(frames))
PY

size() { stat -c %s "$1"; }
printf '%-34s %12s %12s %12s %8s\n' "animation" "whole frames" "celpng gif" "gifsicle -O2" "ratio"
for job in "walk, 24 frames of 64 x 64|walk" "100 frames of 160 x 120|hundred"; do
  name=${job%%|*}
  ani=${job##*|}
  "$build/celpng" gif "$work/$ani.ani" "$work/title.pal" "$work/$ani.gif" 80 >/dev/null
  gifsicle --unoptimize "$work/$ani.gif" -o "$work/$ani.whole.gif"
  gifsicle -O2 "$work/$ani.gif" -o "$work/$ani.O2.gif"
  gifsicle -O2 "$work/$ani.whole.gif" -o "$work/$ani.whole.O2.gif"
  ours=$(size "$work/$ani.gif")
  theirs=$(size "$work/$ani.O2.gif")
  from_whole=$(size "$work/$ani.whole.O2.gif")
  ((from_whole < theirs)) && theirs=$from_whole
  printf '%-34s %12d %12d %12d %8s\n' "$name" "$(size "$work/$ani.whole.gif")" "$ours" "$theirs" \
    "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.3f", a / b }')"
done
echo
for ani in walk hundred; do
  peak=$(/usr/bin/time -v "$build/celpng" gif "$work/$ani.ani" "$work/title.pal" "$work/m.gif" 80 \
    2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { print $2 }')
  echo "celpng gif $ani: peak resident memory $peak kB"
done
