#!/usr/bin/env bash
# pngcel's four jobs beside static C programs doing the same decode and
# write: bench/ref/png_libpng.c (libpng, rows read one at a time, as
# programs on libpng read them) for every job, and bench/ref/png_zlib.c
# (the chunks walked and the pixels inflated at once with zlib) for reel
# and sprite.  The inputs are the sample art's walking figure, as celpng
# writes it: one 64 x 64 frame, 24 numbered frames, and the 24 frames as one
# 1536 x 64 sheet (also the palette job's input).
#
# The commands of a job run in turn (bench/ref/alternate.c), RUNS rounds
# (default 31), each timed until every process it started has ended (the
# output guard outlives pngcel by a little): wall-time medians and the
# median of the round-by-round ratios to the second command; callgrind's count of instructions; peak
# resident memory by /usr/bin/time -v.  The outputs are checked byte for
# byte against the reference programs'.
#
#   bench/pngcel.sh [BUILD_DIR] [RUNS] [OTHER_PNGCEL]
#       OTHER_PNGCEL (an older build's pngcel, say) runs in the same rounds.
#
# Needs valgrind and /usr/bin/time; every file lives in /dev/shm.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-31}
other=${3:-}
ref=$build/bench/ref
art=$build/art
work=/dev/shm/celkit-bench-pngcel-$$
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
cd "$work"

"$build/cutreel" "$art/walk_" walk.ani 24 >/dev/null
"$build/huegrab" "$art/title.pcx" game.pal >/dev/null || true # ends with 1 on every path
"$build/celpng" sheet walk.ani game.pal sheet.png >/dev/null
for i in $(seq 1 24); do
  "$build/cutcel" "$art/walk_$((i - 1)).pcc" f.spr >/dev/null
  "$build/celpng" sprite f.spr game.pal "walk_$(printf %02d "$i").png" >/dev/null
done

for job in "sprite walk_01.png o.spr" "reel walk_ o.ani" "sheet sheet.png o.ani 64 64" \
  "palette sheet.png o.pal"; do
  # shellcheck disable=SC2086 # the job is split into its words on purpose
  set -- $job
  "$build/pngcel" "$@" >/dev/null
  cp "$3" mine
  "$ref/png_libpng" "$@" >/dev/null
  cmp mine "$3"
done
"$ref/png_zlib" reel walk_ o.ani >/dev/null
"$build/pngcel" reel walk_ mine.ani >/dev/null
cmp mine.ani o.ani
echo "outputs agree with the reference programs'"

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null \
    | sed -n 's/.*Collected : \([0-9]*\).*/\1/p' | tail -n 1
}
peak_kib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
}

# compare JOB LABEL=PROGRAM ...: the job's commands in turn, a line each:
# label, median wall time, fastest, slowest, ratio to the second, CPU time,
# instructions, peak resident KiB.
compare() {
  local job=$1
  shift
  local argv=() labels=() programs=()
  for entry in "$@"; do
    labels+=("${entry%%=*}")
    programs+=("${entry#*=}")
    # shellcheck disable=SC2206 # the job is split into its words on purpose
    argv+=("${entry#*=}" $job --)
  done
  "$ref/alternate" "$runs" "${argv[@]::${#argv[@]}-1}" >"$work/times"
  local i=0
  while read -r _ wall fastest slowest cpu ratio; do
    # shellcheck disable=SC2086
    printf '%-7s %-22s %s %s %s %s %s instructions=%s peak_kib=%s\n' "${job%% *}" "${labels[$i]}" \
      "$wall" "$fastest" "$slowest" "$cpu" "$ratio" \
      "$(instructions ${programs[$i]} $job)" "$(peak_kib ${programs[$i]} $job)"
    i=$((i + 1))
  done <"$work/times"
}

mine=("pngcel=$build/pngcel")
[ -n "$other" ] && mine+=("pngcel(other)=$other")
compare "sprite walk_01.png o.spr" "${mine[0]}" "png_libpng=$ref/png_libpng" \
  "png_zlib=$ref/png_zlib" "${mine[@]:1}"
compare "reel walk_ o.ani" "${mine[0]}" "png_libpng=$ref/png_libpng" "${mine[@]:1}"
compare "reel walk_ o.ani" "${mine[0]}" "png_zlib=$ref/png_zlib" "${mine[@]:1}"
compare "sheet sheet.png o.ani 64 64" "${mine[0]}" "png_libpng=$ref/png_libpng" "${mine[@]:1}"
compare "palette sheet.png o.pal" "${mine[0]}" "png_libpng=$ref/png_libpng" "${mine[@]:1}"
