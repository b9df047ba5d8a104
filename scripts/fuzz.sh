#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one on a seed corpus made from
# the sample art: the cutouts and the title picture for the decoder, the
# sprites cutcel makes of them for the sprite reader, animations cutreel
# makes of the walking figure for the animation reader and the GIF path,
# tests/fuzz/seeds/ for the key-script parser, and the PNGs celpng makes of
# them (and pngcel's own test pictures) for the PNG reader.
#
#   scripts/fuzz.sh               each target for 20000 runs (what CI does)
#   scripts/fuzz.sh -runs=N       each target for N runs
#   scripts/fuzz.sh -max_total_time=600   each target for 10 minutes
#
# Any crash, sanitizer report or leak ends the script with a failure; the
# input that caused it is left in build-fuzz/findings/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-fuzz"
limit=${1:--runs=20000}

# The fuzz preset (CMakePresets.json) builds the targets and the programs
# that make their seeds with clang, in build-fuzz.
(cd "$root" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j "$(nproc)")

seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds/decoder" "$seeds/sprite" "$seeds/animation" "$seeds/key_script" "$seeds/png" \
  "$seeds/gif" "$build/findings"
cp "$build"/art/walk_0.pcc "$build"/art/walk_7.pcc "$build"/art/odd_33x20.pcc "$build"/art/title.pcx \
  "$seeds/decoder/"
for cutout in walk_0 walk_7 odd_33x20; do
  ASAN_OPTIONS=detect_leaks=0 "$build/cutcel" "$build/art/$cutout.pcc" "$seeds/sprite/$cutout.spr" >/dev/null
done
for count in 1 3; do
  ASAN_OPTIONS=detect_leaks=0 "$build/cutreel" "$build/art/walk_" "$seeds/animation/walk$count.ani" "$count" >/dev/null
done
cp "$root"/tests/fuzz/seeds/*.keys "$seeds/key_script/"
cp "$seeds"/animation/*.ani "$seeds/gif/"
ASAN_OPTIONS=detect_leaks=0 "$build/huegrab" "$build/art/title.pcx" "$seeds/game.pal" >/dev/null || true
(
  export ASAN_OPTIONS=detect_leaks=0
  "$build/celpng" sprite "$seeds/sprite/walk_0.spr" "$seeds/game.pal" "$seeds/png/sprite.png"
  "$build/celpng" sheet "$seeds/animation/walk3.ani" "$seeds/game.pal" "$seeds/png/sheet.png" 2
  "$build/celpng" swatch "$seeds/game.pal" "$seeds/png/swatch.png" 1
) >/dev/null

for target in decoder sprite animation key_script png gif; do
  echo "== fuzz_$target ($limit)"
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  (cd "$build/findings" && "$build/fuzz_$target" "$limit" -max_len=70000 -print_final_stats=1 \
    "$corpus" "$seeds/$target")
done
