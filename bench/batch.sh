#!/usr/bin/env bash
# The many-files form of cutcel beside its floor and a Python + PIL script:
#   - cutcel -o DIR with 2,000 cutouts (the sample art's 64 x 64 walking
#     figure, copied), one process;
#   - bench/ref/cut_many, a static C loop over the same files doing the same
#     reads, expansion and writes (a temporary renamed over each target);
#   - one /usr/bin/python3 process with PIL converting the same files.
# The commands run in turn (bench/ref/alternate.c), RUNS rounds, medians;
# the ratios are the medians of the round-by-round ratios to cut_many.  The
# script checks that the three made the same sprite files.  Then celreel's
# peak resident memory (/usr/bin/time -v) at 100 and 10,000 frames, beside
# bench/ref/link_sprites, and their times at 10,000 frames in turn.
#
#   bench/batch.sh [BUILD_DIR] [RUNS] [FILES]      defaults: build, 21, 2000
#
# Needs python3-pil and /usr/bin/time; every file goes to /dev/shm.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-21}
files=${3:-2000}
ref=$build/bench/ref
work=/dev/shm/celkit-batch-$$
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/a" "$work/b" "$work/c" "$work/spr"
py=/usr/bin/python3

for i in $(seq 0 $((files - 1))); do
  cp "$build/art/walk_$((i % 24)).pcc" "$work/in/c_$i.pcc"
done
inputs=("$work"/in/*.pcc)

cat >"$work/cut.py" <<'PY'
import os, struct, sys
from PIL import Image
out = sys.argv[1]
for name in sys.argv[2:]:
    im = Image.open(name)
    stem = os.path.splitext(os.path.basename(name))[0]
    with open(os.path.join(out, stem + '.spr'), 'wb') as f:
        f.write(struct.pack('<hh', *im.size) + im.tobytes())
PY

echo "$files cutouts, medians of $runs rounds, the commands in turn"
# print_times: the rows of $work/times (alternate's medians), named by the
# array labels, as a table.
print_times() {
  local i=0
  while read -r _ wall min max cpu ratio; do
    printf '| %s | %.1f ms (%.1f–%.1f) | %.2f × | %.1f ms |\n' "${labels[$i]}" \
      "${wall#*=}" "${min#*=}" "${max#*=}" "${ratio#*=}" "${cpu#*=}"
    i=$((i + 1))
  done <"$work/times"
}

echo
echo "| command | time, median (fastest–slowest) | × cut_many | CPU time |"
echo "|---|---|---|---|"
"$ref/alternate" "$runs" "$build/cutcel" -o "$work/a" "${inputs[@]}" \
  -- "$ref/cut_many" "$work/b" "${inputs[@]}" \
  -- "$py" "$work/cut.py" "$work/c" "${inputs[@]}" >"$work/times"
labels=("cutcel -o DIR" "cut_many (static C loop)" "Python + PIL, one process")
print_times
diff -r "$work/a" "$work/b" >/dev/null && diff -r "$work/a" "$work/c" >/dev/null \
  && echo && echo "the three made the same $files sprite files"

# celreel's sprites: hard links to the sprites just made, 10,000 of them.
for i in $(seq 0 9999); do
  ln "$work/a/c_$((i % files)).spr" "$work/spr/s_$i.spr"
done
echo
echo "| frames | celreel, peak resident | link_sprites (static C), peak resident |"
echo "|---|---|---|"
peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'; }
for n in 100 10000; do
  echo "| $n | $(peak "$build/celreel" "$work/spr/s_" "$work/x.ani" $n) KiB" \
    "| $(peak "$ref/link_sprites" "$work/spr/s_" "$work/y.ani" $n) KiB |"
done
cmp "$work/x.ani" "$work/y.ani"
echo
"$ref/alternate" "$runs" "$build/celreel" "$work/spr/s_" "$work/x.ani" 10000 \
  -- "$ref/link_sprites" "$work/spr/s_" "$work/y.ani" 10000 >"$work/times"
labels=("celreel, 10,000 frames" "link_sprites (static C)")
print_times
