#!/usr/bin/env bash
# The graphical programs in a real window, beside ImageMagick's `display`
# and a plain SDL program with a window surface (bench/ref/plain_window.c),
# all in one run on one fresh Xvfb screen:
#   - first frame: from the command's start until its first complete frame
#     is on the X screen (bench/ref/first_frame.c samples the screen), the
#     median of RUNS runs each, with the fastest and slowest;
#   - waiting: the share of a core each uses while it waits for a key, all of
#     them started together and measured over the same IDLE_S seconds.
#
#   bench/window.sh [BUILD_DIR] [RUNS] [IDLE_S] [OTHER_BUILD_DIR]
#       defaults: build, 11, 20; OTHER_BUILD_DIR (an older build, say) has
#       its graphical programs measured in the same run, as "<name> (other
#       build)"
#
# BUILD_DIR must be configured with -DCELKIT_BENCH=ON (bench/ref/first_frame
# and plain_window).  A graphical program not built yet is skipped with a
# notice.  Needs Xvfb and ImageMagick.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-11}
idle_s=${3:-20}
other=${4:+$(cd "$4" && pwd)}
helpers=$build/bench/ref
work=/dev/shm/celkit-bench-window-$$
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work"
cd "$work"

for tool in Xvfb display "$helpers/first_frame" "$helpers/plain_window"; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

# Inputs: the sample art, and a palette, sprite and animation made from it.
/usr/bin/python3 -c "import sys; sys.stdout.buffer.write(bytes((k * 5) & 63 for k in range(768)))" >test.pal
cp "$build/art/title.pcx" title.pcx
for i in $(seq 0 23); do cp "$build/art/walk_$i.pcc" "walk_$i.pcc"; done
"$build/huegrab" title.pcx game.pal >/dev/null || true # ends with 1 on every path
"$build/cutcel" walk_0.pcc walk.spr >/dev/null
"$build/cutreel" walk_ walk.ani 24 >/dev/null

# name|command: each program waits for a key once its picture is up.
graphical() { # DIR LABEL-SUFFIX
  echo "hueview$2|$1/hueview test.pal"
  echo "grabcel$2|$1/grabcel title.pcx"
  echo "celview$2|$1/celview walk.spr game.pal"
  echo "reelrun$2|$1/reelrun walk.ani game.pal"
}
mapfile -t candidates < <(graphical "$build" "")
[[ -n "$other" ]] && mapfile -t -O "${#candidates[@]}" candidates < <(graphical "$other" " (other build)")
candidates+=(
  "display (ImageMagick)|display title.pcx"
  "plain SDL window surface|$helpers/plain_window"
)
names=()
commands=()
for entry in "${candidates[@]}"; do
  name=${entry%%|*}
  command=${entry#*|}
  program=${command%% *}
  if [[ "$program" == /* && ! -x "$program" ]]; then
    echo "($name: $program is not built yet: skipped)"
    continue
  fi
  names+=("$name")
  commands+=("$command")
done

exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1600x1200x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=($!)
read -r -u "$fd" number
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "Xvfb $DISPLAY, 1600 x 1200 x 24; $runs runs each; waiting measured over $idle_s s"
echo
declare -A first
for i in "${!names[@]}"; do
  : >"$work/ff.$i"
done
# Runs interleaved (one of each program in turn), so drift hits all alike.
for ((run = 0; run < runs; ++run)); do
  for i in "${!names[@]}"; do
    # shellcheck disable=SC2086 # the command is split into its words on purpose
    line=$("$helpers/first_frame" 1500 0 ${commands[$i]} 2>/dev/null </dev/null) || line=""
    ms=$(sed -n 's/.*first_frame_ms=\([0-9.]*\).*/\1/p' <<<"$line")
    [[ -n "$ms" ]] && echo "$ms" >>"$work/ff.$i"
  done
done
plain=$(($(printf '%s\n' "${names[@]}" | grep -n '^plain SDL' | cut -d: -f1) - 1))
plain_ms=$(median <"$work/ff.$plain")
for i in "${!names[@]}"; do
  if [[ -s "$work/ff.$i" ]]; then
    ms=$(median <"$work/ff.$i")
    ratio=$(awk -v a="$ms" -v b="$plain_ms" 'BEGIN { printf "%.2f", a / b }')
    first[$i]="$ms ms ($(sort -n "$work/ff.$i" | head -1)–$(sort -n "$work/ff.$i" | tail -1)) | $ratio ×"
  else
    first[$i]="no frame seen | –"
  fi
done

# Waiting: every program at once, the same seconds for all.
ticks_per_s=$(getconf CLK_TCK)
ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
waiting=()
for i in "${!names[@]}"; do
  # shellcheck disable=SC2086
  ${commands[$i]} </dev/null >/dev/null 2>&1 &
  waiting+=($!)
  pids+=($!)
done
sleep 2
before=()
for pid in "${waiting[@]}"; do before+=("$(ticks "$pid")"); done
sleep "$idle_s"
echo "| program | first frame, median (fastest–slowest) | × the plain SDL program | waiting for a key: share of a core |"
echo "|---|---|---|---|"
for i in "${!names[@]}"; do
  pid=${waiting[$i]}
  if [[ -r /proc/$pid/stat ]]; then
    t=$(($(ticks "$pid") - before[i]))
    share=$(awk -v t="$t" -v hz="$ticks_per_s" -v s="$idle_s" \
      'BEGIN { printf "%.2f %% (%d ticks in %d s)", 100 * t / hz / s, t, s }')
  else
    share="ended early"
  fi
  echo "| ${names[$i]} | ${first[$i]} | $share |"
done
