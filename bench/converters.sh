#!/usr/bin/env bash
# Whole-command comparisons of the four converters, like for like:
#   - huegrab beside bench/ref/palette_only.c (reads the header and the
#     palette, writes the palette file: the same reads and writes), and a
#     Python + PIL script that takes the palette;
#   - celreel beside bench/ref/link_sprites.c (reads every sprite file, writes
#     the animation) and a plain Python script doing the same;
#   - cutcel and cutreel beside Python + PIL scripts doing the same
#     conversion.
# Each row gives the medians of RUNS runs, the commands of one job run in
# turn by bench/ref/alternate.c (wall and CPU time), and the instructions
# the command executes (callgrind); the ratios are taken against the second
# command of each job (the tight program where there is one).  Then the peak resident memory of
# cutreel for 100 and 1,000 frames.
#
#   bench/converters.sh [BUILD_DIR] [RUNS] [OTHER_BUILD_DIR]
#       defaults: build, 200; OTHER_BUILD_DIR (an older build, say) has its
#       converters measured in the same run, as "<name> (other build)"
#
# Needs valgrind, python3-pil and /usr/bin/time; the inputs come
# from the sample art of BUILD_DIR/art and every output goes to /dev/shm.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-200}
other=${3:+$(cd "$3" && pwd)}
ref=$build/bench/ref
art=$build/art
work=/dev/shm/celkit-bench-$$
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/out"
py=/usr/bin/python3
in=$work/in
out=$work/out

for i in $(seq 0 999); do
  cp "$art/walk_$((i % 24)).pcc" "$in/c_$i.pcc"
done
cp "$art/title.pcx" "$in/title.pcx"
cp "$art/walk_0.pcc" "$in/one.pcc"
# Sprite files for celreel, made by cutcel itself.
for i in $(seq 0 99); do
  "$build/cutcel" "$in/c_$i.pcc" "$in/s_$i.spr" >/dev/null
done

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

# Instructions executed by a command (callgrind's total).
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null \
    | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

# compare JOB "LABEL|COMMAND" ...: one table row per command; the first
# command is the one measured, the second the yardstick the ratios use.
compare() {
  local job=$1
  shift
  local commands=() labels=()
  for entry in "$@"; do
    labels+=("${entry%%|*}")
    commands+=("${entry#*|}")
  done
  # The commands run in turn (bench/ref/alternate.c), so the machine's
  # drift meets each alike; the ratio is the median of the round-by-round
  # ratios to the second command.
  local argv=()
  for command in "${commands[@]}"; do
    # shellcheck disable=SC2206 # the command is split into its words on purpose
    argv+=(${command} --)
  done
  "$ref/alternate" "$runs" "${argv[@]::${#argv[@]}-1}" >"$work/$job.times"
  local i=0
  for entry in "$@"; do
    # shellcheck disable=SC2086 # the command is split into its words on purpose
    echo "${labels[$i]}|$(instructions ${commands[$i]})"
    i=$((i + 1))
  done >"$work/$job.ir"
  "$py" - "$work/$job.times" "$work/$job.ir" "$job" <<'PY'
import sys
times = [dict(kv.split("=") for kv in line.split()[1:]) for line in open(sys.argv[1])]
rows = [line.rstrip("\n").split("|") for line in open(sys.argv[2])]
base_ir = int(rows[1][1])
for (label, ir), t in zip(rows, times):
    print(f"| {sys.argv[3]} | {label} | {float(t['wall_ms']):.2f} ms ({float(t['min_ms']):.2f}–{float(t['max_ms']):.2f}) "
          f"| {float(t['ratio']):.2f} × | {float(t['cpu_ms']):.2f} ms | {int(ir):,} | {int(ir) / base_ir:.2f} × |")
PY
}

echo "medians of $runs runs, the commands of each job in turn; instructions from callgrind"
echo
echo "| job | command | time, median (fastest–slowest) | time, × the second | CPU time, median | instructions | instructions, × the second |"
echo "|---|---|---|---|---|---|---|"
# huegrab ends with status 1 on every path, as the original did.  A heavy
# command slows whatever runs after it in a round, so the Python scripts are
# set beside the converters in jobs of their own.
hue=("huegrab|$build/huegrab $in/title.pcx $out/a.pal"
  "palette_only (tight C)|$ref/palette_only $in/title.pcx $out/b.pal")
[[ -n "$other" ]] && hue+=("huegrab (other build)|$other/huegrab $in/title.pcx $out/o.pal")
compare "huegrab, 640 × 480 picture" "${hue[@]}"
compare "huegrab, 640 × 480 picture" "Python + PIL|$py $work/huegrab.py $in/title.pcx $out/c.pal" \
  "huegrab|$build/huegrab $in/title.pcx $out/a.pal"
cel=("celreel|$build/celreel $in/s_ $out/a.ani 100"
  "link_sprites (tight C)|$ref/link_sprites $in/s_ $out/b.ani 100")
[[ -n "$other" ]] && cel+=("celreel (other build)|$other/celreel $in/s_ $out/o.ani 100")
compare "celreel, 100 sprites" "${cel[@]}"
compare "celreel, 100 sprites" "plain Python|$py $work/celreel.py $in/s_ $out/c.ani 100" \
  "celreel|$build/celreel $in/s_ $out/a.ani 100"
compare "cutcel, one 64 × 64 cutout" "Python + PIL|$py $work/cutcel.py $in/one.pcc $out/b.spr" \
  "cutcel|$build/cutcel $in/one.pcc $out/a.spr"
compare "cutreel, 100 cutouts" "Python + PIL|$py $work/cutreel.py $in/c_ $out/e.ani 100" \
  "cutreel|$build/cutreel $in/c_ $out/d.ani 100"
echo

cmp "$out/a.pal" "$out/b.pal" && cmp "$out/a.pal" "$out/c.pal" \
  && cmp "$out/a.ani" "$out/b.ani" && cmp "$out/a.ani" "$out/c.ani" \
  && cmp "$out/a.spr" "$out/b.spr" && cmp "$out/d.ani" "$out/e.ani" \
  && echo "every output agrees with the other programs' outputs"

for n in 100 1000; do
  kib=$(/usr/bin/time -f %M "$build/cutreel" "$in/c_" "$out/m.ani" "$n" 2>&1 >/dev/null | tail -1)
  echo "cutreel, $n frames: peak resident memory $kib KiB"
done
