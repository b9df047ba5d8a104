#!/usr/bin/env bash
# The single-file cutcel and huegrab at output depths 2, 4 and 10 beside
# their static floors (bench/ref/cut_many with one file, palette_only), the
# output replaced each time; the commands run in turn (bench/ref/alternate.c),
# RUNS rounds, medians, the ratio the median of the round-by-round ratios to
# the floor.  OTHER_BUILD_DIR (an older build, say) has its cutcel and
# huegrab measured in the same rounds.  Then the system calls of each
# (strace -c; with -f, the guard process's too), new and replaced outputs.
#
#   bench/paths.sh [BUILD_DIR] [RUNS] [OTHER_BUILD_DIR]   defaults: build, 301
#
# Needs strace; every file goes to /dev/shm.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-301}
other=${3:+$(cd "$3" && pwd)}
ref=$build/bench/ref
work=/dev/shm/celkit-paths-$$
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/d1/d2/d3/d4/d5/d6/d7/d8/d9"
cp "$build/art/walk_0.pcc" "$work/one.pcc"
cp "$build/art/title.pcx" "$work/title.pcx"
cd "$work"
folders=(d1 d1/d2/d3 d1/d2/d3/d4/d5/d6/d7/d8/d9)

# row LABEL: one table row from a line of alternate's output on stdin.
row() {
  read -r _ wall min max cpu ratio
  printf '| %s | %.2f ms (%.2f–%.2f) | %.2f × | %.2f ms |\n' "$1" "${wall#*=}" "${min#*=}" \
    "${max#*=}" "${ratio#*=}" "${cpu#*=}"
}
echo "medians of $runs rounds, the commands of each depth in turn"
echo
echo "| depth | command | time, median (fastest–slowest) | × its floor | CPU time |"
echo "|---|---|---|---|---|"
for d in "${folders[@]}"; do
  depth=$(($(tr -cd / <<<"$d" | wc -c) + 2))
  for job in cutcel huegrab; do
    if [[ $job == cutcel ]]; then
      cmds=("$build/cutcel" one.pcc "$d/a.spr" -- "$ref/cut_many" "$d" one.pcc)
      [[ -n "$other" ]] && cmds+=(-- "$other/cutcel" one.pcc "$d/c.spr")
      labels=(cutcel "cut_many (static C)" "cutcel (other build)")
    else
      cmds=("$build/huegrab" title.pcx "$d/a.pal" -- "$ref/palette_only" title.pcx "$d/b.pal")
      [[ -n "$other" ]] && cmds+=(-- "$other/huegrab" title.pcx "$d/c.pal")
      labels=(huegrab "palette_only (static C)" "huegrab (other build)")
    fi
    "$ref/alternate" "$runs" "${cmds[@]}" >times
    i=0
    while read -r line; do
      row "$depth | ${labels[$i]}" <<<"$line"
      i=$((i + 1))
    done <times
  done
done

# calls COUNT_FILE: the total of a strace -c summary.
calls() { awk '/total/ {print $(NF - 2)}' "$1"; }
echo
echo "| depth | command | system calls, new output | replaced (with the guard's) |"
echo "|---|---|---|---|"
for d in "${folders[@]}"; do
  depth=$(($(tr -cd / <<<"$d" | wc -c) + 2))
  for prog in "$build" ${other:+"$other"}; do
    name=cutcel
    [[ $prog == "$other" ]] && name="cutcel (other build)"
    rm -f "$d/s.spr"
    strace -c -o n.txt "$prog/cutcel" one.pcc "$d/s.spr" >/dev/null
    strace -c -o r.txt "$prog/cutcel" one.pcc "$d/s.spr" >/dev/null
    strace -f -c -o f.txt "$prog/cutcel" one.pcc "$d/s.spr" >/dev/null
    echo "| $depth | $name | $(calls n.txt) | $(calls r.txt) ($(calls f.txt)) |"
  done
done
