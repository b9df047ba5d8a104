#!/usr/bin/env bash
# Sets up, builds and runs every test of celkit:
#   0. a check that the sources are formatted (clang-format 14, as CI has),
#      and that every #include keeps the layer table;
#   1. a normal build (warnings as errors, benchmarks compiled) and its suite;
#   2. the whole suite again under AddressSanitizer + UndefinedBehaviorSanitizer;
#   3. the platform and display tests under ThreadSanitizer;
#   4. each libFuzzer target for a short, fixed number of runs;
#   5. the page built (scripts/web.sh build) and run in headless Chromium
#      against the normal build's programs.
# In each suite the tests labelled `slow` (seconds of measuring, or a load
# on every core) run after the others, one at a time.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root" # cmake and ctest find CMakePresets.json in the current folder
"$root/scripts/setup-debian.sh" test

jobs=$(nproc)

# The formatter is pinned: another major version formats some places
# differently, so its verdict would not be CI's.
format_major=14
echo "== formatting (clang-format $format_major)"
formatter=""
for candidate in "clang-format-$format_major" clang-format; do
  if command -v "$candidate" >/dev/null \
    && "$candidate" --version | grep -Eq "version $format_major\."; then
    formatter=$candidate
    break
  fi
done
if [ -z "$formatter" ]; then
  found=$(clang-format --version 2>/dev/null || echo "none")
  echo "formatting check skipped: it needs clang-format $format_major, found: $found" >&2
elif ! git -C "$root" ls-files -z '*.cpp' '*.h' | (cd "$root" && xargs -0 "$formatter" --dry-run --Werror); then
  echo "$formatter: the files above need formatting ($formatter -i)" >&2
  exit 1
fi
echo "== layers (every #include against the table of docs/ARCHITECTURE.md)"
python3 "$root/scripts/check_layers.py"

# build PRESET: configures and builds the preset of that name
# (CMakePresets.json) in its own folder, build-PRESET.
build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

echo "== normal build"
build dev
log="$root/build-dev/ctest.log"
ctest --preset dev -j "$jobs" -LE slow 2>&1 | tee "$log"
ctest --preset dev -L slow 2>&1 | tee -a "$log"
# The setup above installs every tool the tests use (Xvfb, xdotool, PIL,
# netpbm), so a skipped test means something is missing: not a pass.
if grep -q "(Skipped)" "$log"; then
  echo "tests were skipped; every tool they need should be installed" >&2
  exit 1
fi

echo "== address and undefined-behaviour sanitizers"
build asan
ctest --preset asan -j "$jobs" -LE slow
ctest --preset asan -L slow

echo "== thread sanitizer (platform and display)"
build tsan
ctest --preset tsan -j "$jobs" -LE slow
ctest --preset tsan -L slow

echo "== fuzzing targets (a short, fixed number of runs each)"
"$root/scripts/fuzz.sh" -runs=20000

echo "== the page (built, then run in headless Chromium)"
CELKIT_WERROR=1 "$root/scripts/web.sh" build
/usr/bin/python3 "$root/tests/web/run_browser_tests.py" "$root/build-dev" "$root/build-web/web"
