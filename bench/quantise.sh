#!/usr/bin/env bash
# pngcel --quantise beside pngquant on the same 640 x 480 truecolour picture
# (a photo-like gradient with noise, made here by PIL from a fixed seed):
#   - pngcel --quantise sheet, cut into 16 frames of 160 x 120 (a picture of
#     a screen's size is too large for one sprite): read, quantise to 255
#     colours and index 0, map, write the animation file;
#   - pngquant 256: read, quantise, map, write an indexed PNG.
# The same settings on both sides: libimagequant's speed 4 (both defaults),
# 6-bit colours (pngcel always; pngquant --posterize 2), one thread
# (pngcel always runs one; OMP_NUM_THREADS=1 gives pngquant the same), dithering
# on and then off (pngquant --nofs).  The commands run in turn
# (bench/ref/alternate.c), RUNS rounds, medians; the ratio is the median of
# the round-by-round ratios to pngquant.  Then the peak resident memory of
# each (/usr/bin/time -v).
#
#   bench/quantise.sh [BUILD_DIR] [RUNS]      defaults: build, 21
#
# Needs pngquant, python3-pil and /usr/bin/time; every file goes to /dev/shm.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-21}
ref=$build/bench/ref
work=/dev/shm/celkit-quantise-$$
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
export OMP_NUM_THREADS=1

/usr/bin/python3 - "$work/photo.png" <<'PY'
import random, sys
from PIL import Image
rng = random.Random(19)
w, h = 640, 480
clamp = lambda v: max(0, min(255, v))
pixels = []
for y in range(h):
    for x in range(w):
        n = rng.randrange(-24, 25)
        pixels.append((clamp(255 * x // (w - 1) + n), clamp(255 * y // (h - 1) + n),
                       clamp(128 + 100 * ((x * y) % 97) // 97 - n)))
im = Image.new('RGB', (w, h))
im.putdata(pixels)
im.save(sys.argv[1])
PY

pngcel=("$build/pngcel" --quantise)
sheet=(sheet "$work/photo.png" "$work/photo.ani" 160 120)
pngquant=(pngquant 256 --speed 4 --posterize 2 --force -o "$work/photo-pq.png")

echo "640 x 480 truecolour, medians of $runs rounds, the commands in turn"
echo
echo "| dithering | pngcel --quantise sheet | pngquant 256 | ratio |"
echo "|---|---|---|---|"
for dither in on off; do
  nofs=()
  [ "$dither" = off ] && nofs=(--nofs)
  "$ref/alternate" "$runs" "${pngcel[@]}" "--dither=$dither" "${sheet[@]}" \
    -- "${pngquant[@]}" "${nofs[@]}" "$work/photo.png" >"$work/times"
  { read -r _ a_wall a_min a_max _ a_ratio; read -r _ b_wall b_min b_max _ _; } <"$work/times"
  printf '| %s | %.0f ms (%.0f–%.0f) | %.0f ms (%.0f–%.0f) | %.2f × |\n' "$dither" \
    "${a_wall#*=}" "${a_min#*=}" "${a_max#*=}" "${b_wall#*=}" "${b_min#*=}" "${b_max#*=}" \
    "${a_ratio#*=}"
done

peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'; }
echo
echo "Peak resident: pngcel $(peak "${pngcel[@]}" "${sheet[@]}") KiB," \
  "pngquant $(peak "${pngquant[@]}" "$work/photo.png") KiB"
