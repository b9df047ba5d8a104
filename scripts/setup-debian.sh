#!/usr/bin/env bash
# Installs the Debian or Ubuntu packages celkit needs; only the missing ones,
# with sudo when not root.
#
#   setup-debian.sh run    building and running the programs (the default)
#   setup-debian.sh test   that, plus the test rig and the benchmarks, and
#                          what building and testing the page needs
#   setup-debian.sh web    building and serving the page (scripts/web.sh)
set -euo pipefail

# Building and running: a C++20 compiler, CMake, pkg-config, SDL2 for the
# window, libpng for the runner's screenshots, go-md2man for the manual pages;
# libpng, zlib and giflib (their static archives too) for celpng and pngcel,
# libimagequant for pngcel --quantise.
run_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libx11-dev libpng-dev
  zlib1g-dev libgif-dev libimagequant-dev
  go-md2man
)
# Testing and measuring: GoogleTest and Google Benchmark, a virtual X server
# and key events, independent image encoders, the formatter CI checks with,
# clang with its fuzzing run-time, valgrind for the instruction counts of
# bench/converters.sh, strace for the converters' system-call counts,
# gifsicle and pngquant as the yardsticks of bench/gif.sh and bench/quantise.sh.
test_packages=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils x11-apps imagemagick netpbm python3 python3-pil hyperfine time valgrind strace gifsicle pngquant
  clang-format
  clang libclang-rt-dev # the fuzzing targets (scripts/fuzz.sh)
)

# The page: the WebAssembly compiler (its codecs are built from Debian's
# source packages, which dpkg-source unpacks), Python's static file server;
# for its tests, Chromium, its driver and Selenium.
web_packages=(emscripten dpkg-dev xz-utils python3)
web_test_packages=(chromium chromium-driver python3-selenium)

case "${1:-run}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}" "${web_packages[@]}" "${web_test_packages[@]}") ;;
  web) packages=("${web_packages[@]}") ;;
  *)
    echo "usage: setup-debian.sh [run|test|web]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
