#!/usr/bin/env bash
# hueview headless: a whole run (celkit-run with a `tap space` script) timed
# with hyperfine, and the share of a core it uses while it waits for its key.
# The window's figures come from bench/window.sh.
#
#   bench/hueview.sh [BUILD_DIR] [SECONDS]     (defaults: build, 10)
#
# Needs hyperfine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=bench/median.sh
source "$root/bench/median.sh"
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-10}
work=/dev/shm/celkit-bench-hueview-$$
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work"
cd "$work"
/usr/bin/python3 -c "import sys; sys.stdout.buffer.write(bytes((k * 5) & 63 for k in range(768)))" >test.pal
printf 'tap space\n' >tap.keys
ticks=$(getconf CLK_TCK)

echo "== whole run: celkit-run --keys tap.keys hueview test.pal (target < 100 ms)"
hyperfine_median 50 "$build/celkit-run --keys tap.keys --dump $work/d.bin hueview test.pal"

# Prints the share of one core that process $1 used over $seconds seconds.
core_share() {
  local pid=$1 before after
  before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep "$seconds"
  after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  awk -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" \
    'BEGIN { printf "%.2f %% of a core (%d ticks in %d s)\n", 100 * t / hz / s, t, s }'
}

echo "== waiting for its key, headless (target < 1 %)"
"$build/celkit-run" --timeout $((seconds + 30)) hueview test.pal &
pids+=($!)
sleep 1
core_share "${pids[-1]}"

