#!/usr/bin/env bash
# Whole-command comparisons of the four converters against what a user would
# otherwise write: a short Python + PIL script doing the same conversion, and
# netpbm's pcxtoppm decoding the same 640 x 480 picture.  Also the peak
# memory of cutreel for 100 and for 1,000 frames.
#
#   bench/converters.sh [BUILD_DIR]      (default: build)
#
# Needs hyperfine, python3-pil, netpbm and /usr/bin/time; the inputs come
# from the sample art of BUILD_DIR/art and every output goes to /dev/shm.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
art=$build/art
work=/dev/shm/celkit-bench-$$
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"
py=/usr/bin/python3

for i in $(seq 0 999); do
  cp "$art/walk_$((i % 24)).pcc" "$work/in/c_$i.pcc"
done
cp "$art/title.pcx" "$work/in/title.pcx"
cp "$art/walk_0.pcc" "$work/in/one.pcc"

cat >"$work/cutcel.py" <<'PY'
import struct, sys
from PIL import Image
im = Image.open(sys.argv[1])
with open(sys.argv[2], 'wb') as f:
    f.write(struct.pack('<hh', *im.size) + im.tobytes())
PY
cat >"$work/cutreel.py" <<'PY'
import struct, sys
from PIL import Image
n = int(sys.argv[3])
with open(sys.argv[2], 'wb') as f:
    f.write(struct.pack('<h', n))
    for i in range(n):
        im = Image.open('%s%d.pcc' % (sys.argv[1], i))
        f.write(struct.pack('<hh', *im.size) + im.tobytes())
PY
cat >"$work/celreel.py" <<'PY'
import sys
n = int(sys.argv[3])
with open(sys.argv[2], 'wb') as f:
    f.write(n.to_bytes(2, 'little'))
    for i in range(n):
        with open('%s%d.spr' % (sys.argv[1], i), 'rb') as s:
            f.write(s.read())
PY
cat >"$work/huegrab.py" <<'PY'
import sys
from PIL import Image
pal = Image.open(sys.argv[1]).getpalette()[:768]
with open(sys.argv[2], 'wb') as f:
    f.write(bytes(((b - 256 if b > 127 else b) >> 2) & 0xFF for b in pal))
PY

# Sprite files for celreel, made by cutcel itself.
for i in $(seq 0 99); do
  "$build/cutcel" "$work/in/c_$i.pcc" "$work/in/s_$i.spr" >/dev/null
done

in=$work/in
out=$work/out
mkdir -p "$out"
run() {
  hyperfine -N --warmup 10 --min-runs 40 --style basic --export-markdown "$work/$1.md" "${@:2}" >/dev/null
  cat "$work/$1.md"
  echo
}
# huegrab ends with status 1 on every path, as the original did.
run cutcel "$build/cutcel $in/one.pcc $out/a.spr" "$py $work/cutcel.py $in/one.pcc $out/b.spr"
run cutreel "$build/cutreel $in/c_ $out/a.ani 100" "$py $work/cutreel.py $in/c_ $out/b.ani 100"
run celreel "$build/celreel $in/s_ $out/c.ani 100" "$py $work/celreel.py $in/s_ $out/d.ani 100"
run huegrab -i "$build/huegrab $in/title.pcx $out/a.pal" "$py $work/huegrab.py $in/title.pcx $out/b.pal" \
  "pcxtoppm $in/title.pcx"

cmp "$out/a.spr" "$out/b.spr" && cmp "$out/a.ani" "$out/b.ani" && cmp "$out/a.pal" "$out/b.pal" \
  && echo "outputs agree with the scripts' outputs"

for n in 100 1000; do
  kib=$(/usr/bin/time -f %M "$build/cutreel" "$in/c_" "$out/m.ani" "$n" 2>&1 >/dev/null | tail -1)
  echo "cutreel, $n frames: peak resident memory $kib KiB"
done
