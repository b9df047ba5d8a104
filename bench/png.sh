#!/usr/bin/env bash
# Whole-command comparisons of celpng and pngcel against a short Python + PIL
# script doing the same job, on the sample art's walking figure:
#   one 64 x 64 sprite to an indexed PNG;
#   24 frames to a sheet PNG, and to an animated GIF;
#   24 numbered PNGs to an animation file.
# Then checks that both sides made the same pictures (as PIL reads them) and
# the same animation file.
#
#   bench/png.sh [BUILD_DIR]      (default: build)
#
# Needs hyperfine and python3-pil; every file lives in /dev/shm.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
art=$build/art
work=/dev/shm/celkit-bench-png-$$
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/out"
py=/usr/bin/python3
in=$work/in
out=$work/out

# The inputs, made by celkit's own converters from the sample art.
"$build/cutreel" "$art/walk_" "$in/walk.ani" 24 >/dev/null
"$build/cutcel" "$art/walk_0.pcc" "$in/walk.spr" >/dev/null
"$build/huegrab" "$art/title.pcx" "$in/game.pal" >/dev/null || true # ends with 1 on every path
"$build/celpng" sheet "$in/walk.ani" "$in/game.pal" "$in/sheet.png" >/dev/null
"$build/pngcel" sheet "$in/sheet.png" "$in/check.ani" 64 64 >/dev/null
cmp "$in/walk.ani" "$in/check.ani"
for i in $(seq 1 24); do
  # Each frame as its own PNG, named as editors number them.
  "$build/cutcel" "$art/walk_$((i - 1)).pcc" "$in/f.spr" >/dev/null
  "$build/celpng" sprite "$in/f.spr" "$in/game.pal" "$in/walk_$(printf %02d "$i").png" >/dev/null
done

cat >"$work/exchange.py" <<'PY'
import struct, sys
from PIL import Image

def palette(name):
    pal = open(name, 'rb').read()[:768]
    return [((v & 63) << 2) | ((v & 63) >> 4) for v in pal]

def frames(name):
    data = open(name, 'rb').read()
    count, = struct.unpack_from('<h', data, 0)
    at, out = 2, []
    for _ in range(max(count, 0)):
        w, h = struct.unpack_from('<hh', data, at)
        out.append((w, h, data[at + 4:at + 4 + w * h]))
        at += 4 + w * h
    return out

def picture(w, h, pixels, pal):
    im = Image.frombytes('P', (w, h), pixels)
    im.putpalette(pal)
    return im

job = sys.argv[1]
if job == 'sprite':
    data = open(sys.argv[2], 'rb').read()
    w, h = struct.unpack_from('<hh', data, 0)
    picture(w, h, data[4:4 + w * h], palette(sys.argv[3])).save(sys.argv[4], transparency=0)
elif job == 'sheet':
    fr, pal = frames(sys.argv[2]), palette(sys.argv[3])
    cw, ch = max(f[0] for f in fr), max(f[1] for f in fr)
    sheet = Image.new('P', (cw * len(fr), ch))
    sheet.putpalette(pal)
    for i, (w, h, px) in enumerate(fr):
        sheet.paste(picture(w, h, px, pal), (i * cw, 0))
    sheet.save(sys.argv[4], transparency=0)
elif job == 'gif':
    fr, pal = frames(sys.argv[2]), palette(sys.argv[3])
    ims = [picture(w, h, px, pal) for w, h, px in fr]
    ims[0].save(sys.argv[4], save_all=True, append_images=ims[1:], duration=int(sys.argv[5]),
                loop=0, transparency=0, disposal=2, optimize=False)
elif job == 'reel':
    names = sys.argv[2:-1]
    with open(sys.argv[-1], 'wb') as f:
        f.write(struct.pack('<h', len(names)))
        for name in names:
            im = Image.open(name)
            assert im.mode == 'P'
            f.write(struct.pack('<hh', *im.size) + im.tobytes())
PY
# The same picture: every frame shows the same colours, transparent pixels
# alike whatever their colour (PIL's GIF writer remaps each frame's indices).
cat >"$work/same.py" <<'PY'
import sys
from PIL import Image
def shown(im):
    return [p if p[3] else (0, 0, 0, 0) for p in im.convert('RGBA').getdata()]
a, b = Image.open(sys.argv[1]), Image.open(sys.argv[2])
assert getattr(a, 'n_frames', 1) == getattr(b, 'n_frames', 1), sys.argv[1]
for i in range(getattr(a, 'n_frames', 1)):
    a.seek(i)
    b.seek(i)
    assert a.size == b.size and shown(a) == shown(b), (sys.argv[1], i)
PY

# Prints each command's median, mean and spread over the runs, and how many
# times slower than the first command the others are (by the medians).
run() {
  hyperfine -N --warmup 10 --min-runs 40 --style none --export-json "$work/$1.json" "${@:2}" >/dev/null
  $py - "$1" "$work/$1.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[2]))['results']
base = results[0]['median']
for r in results:
    print('%-6s median %7.2f ms  mean %7.2f ms  min %6.2f ms  max %7.2f ms  %5.1f x  %s' % (
        sys.argv[1], r['median'] * 1e3, r['mean'] * 1e3, r['min'] * 1e3, r['max'] * 1e3,
        r['median'] / base, ' '.join(w.split('/')[-1] for w in r['command'].split()[:3])))
PY
}
frames=$(ls "$in"/walk_??.png)
run sprite "$build/celpng sprite $in/walk.spr $in/game.pal $out/a.png" \
  "$py $work/exchange.py sprite $in/walk.spr $in/game.pal $out/b.png"
run sheet "$build/celpng sheet $in/walk.ani $in/game.pal $out/a_sheet.png" \
  "$py $work/exchange.py sheet $in/walk.ani $in/game.pal $out/b_sheet.png"
run gif "$build/celpng gif $in/walk.ani $in/game.pal $out/a.gif 100" \
  "$py $work/exchange.py gif $in/walk.ani $in/game.pal $out/b.gif 100"
run reel "$build/pngcel reel $in/walk_ $out/a.ani" \
  "$py $work/exchange.py reel $(echo $frames) $out/b.ani"

$py "$work/same.py" "$out/a.png" "$out/b.png"
$py "$work/same.py" "$out/a_sheet.png" "$out/b_sheet.png"
$py "$work/same.py" "$out/a.gif" "$out/b.gif"
cmp "$out/a.ani" "$out/b.ani" && cmp "$out/a.ani" "$in/walk.ani"
echo "outputs agree with the scripts' outputs"
ls -l "$out" | awk 'NR > 1 { print $5, $9 }'
