#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one on a seed corpus made from
# the sample art: the cutouts and the title picture for the decoder, the
# sprites cutcel makes of them for the sprite readers, animations cutreel
# makes of the walking figure for the animation readers and the GIF path,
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

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCELKIT_FUZZ=ON -DCELKIT_TESTS=OFF -DCELKIT_WINDOW=OFF -DCELKIT_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_decoder fuzz_sprite fuzz_sprite_ems fuzz_animation fuzz_animation_ems \
  fuzz_key_script fuzz_png fuzz_gif \
  art cutcel cutreel celreel huegrab celpng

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
cp -r "$seeds/sprite" "$seeds/sprite_ems"
cp -r "$seeds/animation" "$seeds/animation_ems"
# 30 frames of 33 x 20, a size that does not divide a page: frames of it
# fill pages unevenly.
for i in $(seq 0 29); do cp "$seeds/sprite/odd_33x20.spr" "$seeds/odd_$i.spr"; done
(cd "$seeds" && ASAN_OPTIONS=detect_leaks=0 "$build/celreel" odd_ animation_ems/odd30.ani 30 >/dev/null)
rm "$seeds"/odd_*.spr
# Headers alone whose page counts pass 16 bits (32767 frames of a whole page).
printf '\xff\x7f\x80\x00\x80\x00' >"$seeds/animation_ems/32767x128x128.ani"
printf '\xff\x7f\x7f\x00\x81\x00' >"$seeds/animation_ems/32767x127x129.ani"
cp "$root"/tests/fuzz/seeds/*.keys "$seeds/key_script/"
cp "$seeds"/animation/*.ani "$seeds/gif/"
ASAN_OPTIONS=detect_leaks=0 "$build/huegrab" "$build/art/title.pcx" "$seeds/game.pal" >/dev/null || true
(
  export ASAN_OPTIONS=detect_leaks=0
  "$build/celpng" sprite "$seeds/sprite/walk_0.spr" "$seeds/game.pal" "$seeds/png/sprite.png"
  "$build/celpng" sheet "$seeds/animation/walk3.ani" "$seeds/game.pal" "$seeds/png/sheet.png" 2
  "$build/celpng" swatch "$seeds/game.pal" "$seeds/png/swatch.png" 1
) >/dev/null

for target in decoder sprite sprite_ems animation animation_ems key_script png gif; do
  echo "== fuzz_$target ($limit)"
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  (cd "$build/findings" && "$build/fuzz_$target" "$limit" -max_len=70000 -print_final_stats=1 \
    "$corpus" "$seeds/$target")
done
