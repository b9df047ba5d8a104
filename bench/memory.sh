#!/usr/bin/env bash
# Peak resident memory (GNU time's "maximum resident set size") of every job
# of celpng and pngcel, each on the largest valid input of its kind and on
# hostile inputs of the same kind: sparse files of 2 GB, headers that claim
# what the limits refuse, or a picture's worth of pixels the file does not
# hold.  Beside each figure: the exit status, the wall time and the size of
# what was written.  Then the goal, checked job by job: a hostile input's
# peak at most 2 x the valid input's, and at most 64 MiB above the size of
# the hostile run's own output.
#
#   bench/memory.sh [BUILD_DIR] [RUNS] [OTHER_BUILD_DIR]
#       defaults: build, 3; each figure is the median of RUNS runs.
#       OTHER_BUILD_DIR (an older build, say) has its celpng and pngcel
#       measured on the same inputs, in a second table.
#
# Needs /usr/bin/time (package time) and python3; about 3 GB of disk in
# $TMPDIR (default /tmp) for the valid inputs and outputs, the hostile files
# being holes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-3}
other=${3:+$(cd "$3" && pwd)}
work=$(mktemp -d "${TMPDIR:-/tmp}/celkit-bench-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT
in=$work/in
out=$work/out
mkdir -p "$in/reel" "$in/hostile_reel" "$out"
py=/usr/bin/python3

# The inputs.  Valid: 4,096 frames of 255 x 255 (266 MB, the most a sheet
# takes: 64 x 64 frames of 255 x 255 is 16320 x 16320 pixels, under 2^28),
# the sheet PNG celpng makes of it, a sprite of 65,535 pixels, 1,000
# numbered PNGs of that sprite, and the animation of 32,767 frames of
# 255 x 255 that a GIF may take (2.1 GB, all holes).  Hostile: the same
# kinds, sparse or claiming too much.
"$py" - "$in" <<'PY'
import os, struct, sys, zlib
d = sys.argv[1]
def path(name):
    return os.path.join(d, name)
def pattern(w, h, seed):
    rows = bytes((x * 7 + seed) & 255 for x in range(w + 13 * h))
    return b''.join(rows[13 * y:13 * y + w] for y in range(h))
with open(path('game.pal'), 'wb') as f:
    f.write(bytes((i * 37) % 64 for i in range(768)))
with open(path('big.ani'), 'wb') as f:
    f.write(struct.pack('<h', 4096))
    for i in range(4096):
        f.write(struct.pack('<hh', 255, 255) + pattern(255, 255, i))
with open(path('sprite.spr'), 'wb') as f:
    f.write(struct.pack('<hh', 255, 257) + pattern(255, 257, 5))

def sparse(name, pieces, size):
    with open(path(name), 'wb') as f:
        for at, data in pieces:
            f.seek(at)
            f.write(data)
        f.truncate(size)
GB2 = 2_000_000_000
def chunk(kind, data, length=None):
    return (struct.pack('>I', len(data) if length is None else length) + kind + data
            + struct.pack('>I', zlib.crc32(kind + data)))
def claiming_png(w, h):
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 3, 0, 0, 0))
    png += chunk(b'PLTE', bytes(range(48)))
    return png + struct.pack('>I', 0x7FFFFFFF) + b'IDAT'
# An 849-byte PNG claiming 16384 x 16384.
head = claiming_png(16384, 16384)
with open(path('claim_849.png'), 'wb') as f:
    f.write(head + bytes(849 - len(head)))
sparse('claim_16384_2g.png', [(0, head)], GB2)
sparse('claim_huge_2g.png', [(0, claiming_png(0x7FFFFFFF, 0x7FFFFFFF))], GB2)
sparse('sprite_size_2g.png', [(0, claiming_png(255, 257))], GB2)
sparse('sprite_claim_2g.spr', [(0, struct.pack('<hh', 32767, 32767))], GB2)
sparse('sprite_tail_2g.spr', [(0, struct.pack('<hh', 255, 257) + pattern(255, 257, 5))], GB2)
sparse('palette_2g.pal', [(0, bytes((i * 37) % 64 for i in range(768)))], GB2)
n, rec = 32767, 4 + 255 * 255
pieces = [(0, struct.pack('<h', n))] + [(2 + i * rec, struct.pack('<hh', 255, 255)) for i in range(n)]
sparse('huge.ani', pieces, 2 + n * rec)
sparse('huge_cut.ani', pieces, 2 + n * rec - 1)
PY
"$build/celpng" sheet "$in/big.ani" "$in/game.pal" "$in/sheet.png" 64 >/dev/null
"$build/celpng" sprite "$in/sprite.spr" "$in/game.pal" "$in/sprite.png" >/dev/null
for i in $(seq -w 1 1000); do ln "$in/sprite.png" "$in/reel/walk_$i.png"; done
for i in $(seq -w 1 999); do ln "$in/sprite.png" "$in/hostile_reel/walk_$i.png"; done
ln "$in/sprite_size_2g.png" "$in/hostile_reel/walk_1000.png"

# measure BIN_DIR KIND LABEL PROGRAM ARGS... (the output is always $out/o):
# prints "KIND|LABEL|command|status|peak KiB|seconds|output bytes", the
# median run's by peak.
measure() {
  local bin=$1 kind=$2 label=$3 program=$4
  shift 4
  local rows=()
  for _ in $(seq "$runs"); do
    rm -f "$out/o"
    local status=0
    /usr/bin/time -f '%M %e' -o "$work/time" "$bin/$program" "$@" >/dev/null 2>"$work/err" || status=$?
    local size=0
    [ -f "$out/o" ] && size=$(stat -c %s "$out/o")
    # The last line: before it, time says when the status was not 0.
    rows+=("$(tail -n 1 "$work/time" | awk -v s="$status" -v z="$size" '{ printf "%s|%s|%s|%s", s, $1, $2, z }')")
  done
  local mid
  mid=$(printf '%s\n' "${rows[@]}" | sort -t'|' -k2,2n | sed -n "$(((runs + 1) / 2))p")
  echo "$kind|$label|$program $(echo "$@" | sed "s|$in/||g; s|$out/||g")|$mid"
}

table() {
  local bin=$1
  echo "| job | input | status | peak RSS | wall | output |"
  echo "|---|---|---|---|---|---|"
  {
    measure "$bin" "pngcel sprite" valid pngcel sprite "$in/sprite.png" "$out/o"
    measure "$bin" "pngcel sprite" hostile pngcel sprite "$in/claim_16384_2g.png" "$out/o"
    measure "$bin" "pngcel sprite" hostile pngcel sprite "$in/sprite_size_2g.png" "$out/o"
    measure "$bin" "pngcel reel" valid pngcel reel "$in/reel/walk_" "$out/o"
    measure "$bin" "pngcel reel" hostile pngcel reel "$in/hostile_reel/walk_" "$out/o"
    measure "$bin" "pngcel sheet" valid pngcel sheet "$in/sheet.png" "$out/o" 255 255
    measure "$bin" "pngcel sheet" hostile pngcel sheet "$in/claim_16384_2g.png" "$out/o" 128 128
    measure "$bin" "pngcel sheet" hostile pngcel sheet "$in/claim_huge_2g.png" "$out/o" 128 128
    measure "$bin" "pngcel palette" valid pngcel palette "$in/sheet.png" "$out/o"
    measure "$bin" "pngcel palette" hostile pngcel palette "$in/claim_849.png" "$out/o"
    measure "$bin" "pngcel palette" hostile pngcel palette "$in/claim_16384_2g.png" "$out/o"
    measure "$bin" "celpng sprite" valid celpng sprite "$in/sprite.spr" "$in/game.pal" "$out/o"
    measure "$bin" "celpng sprite" hostile celpng sprite "$in/sprite_claim_2g.spr" "$in/game.pal" "$out/o"
    measure "$bin" "celpng sprite" hostile celpng sprite "$in/sprite_tail_2g.spr" "$in/game.pal" "$out/o"
    measure "$bin" "celpng sheet" valid celpng sheet "$in/big.ani" "$in/game.pal" "$out/o" 64
    measure "$bin" "celpng sheet" hostile celpng sheet "$in/huge.ani" "$in/game.pal" "$out/o"
    measure "$bin" "celpng sheet" hostile celpng sheet "$in/huge_cut.ani" "$in/game.pal" "$out/o" 181
    measure "$bin" "celpng gif" valid celpng gif "$in/big.ani" "$in/game.pal" "$out/o" 100
    measure "$bin" "celpng gif" valid celpng gif "$in/huge.ani" "$in/game.pal" "$out/o" 100
    measure "$bin" "celpng gif" hostile celpng gif "$in/huge_cut.ani" "$in/game.pal" "$out/o" 100
    measure "$bin" "celpng swatch" valid celpng swatch "$in/game.pal" "$out/o" 64
    measure "$bin" "celpng swatch" hostile celpng swatch "$in/palette_2g.pal" "$out/o" 64
  } >"$work/rows"
  awk -F'|' '{ printf "| `%s` | %s | %s | %.1f MiB | %.2f s | %d bytes |\n", $3, $2, $4, $5 / 1024, $6, $7 }' "$work/rows"
  # The goal, job by job: the largest valid peak against each hostile one.
  echo
  awk -F'|' '
    $2 == "valid" { if ($5 > valid[$1]) valid[$1] = $5 }
    $2 == "hostile" { n++; kind[n] = $1; peak[n] = $5; output[n] = $7; what[n] = $3 }
    END {
      bad = 0
      for (i = 1; i <= n; i++) {
        ok2 = peak[i] <= 2 * valid[kind[i]]
        ok64 = peak[i] * 1024 <= output[i] + 64 * 1048576
        printf "%-70s %6.1f MiB = %4.2f x valid; %s\n", what[i], peak[i] / 1024,
          peak[i] / valid[kind[i]], (ok2 && ok64) ? "within the goal" : "OUTSIDE THE GOAL"
        bad += !(ok2 && ok64)
      }
      exit bad > 0
    }' "$work/rows" || echo "some hostile input is outside the goal"
}

echo "## $build"
table "$build"
if [ -n "$other" ]; then
  echo
  echo "## $other"
  table "$other"
fi
