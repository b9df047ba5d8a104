#!/usr/bin/env bash
# Builds the page (every program as a WebAssembly module, with Debian's
# packages only) into build-web/web/, then serves it on 127.0.0.1 and prints
# the address.
#
#   scripts/web.sh [serve] [PORT]   build, then serve (default port 8640)
#   scripts/web.sh build            build only
#
# The codecs (zlib, libpng, giflib) and libimagequant are compiled from Debian's source
# packages, fetched once into build-web/sources/ with a source list of the
# script's own (the machine's apt configuration is not changed).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup-debian.sh" web

out="$root/build-web"
sources="$out/sources"
# Debian's emcc runs its JavaScript tools with the machine's node, which
# finds Debian's JavaScript packages only here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

fetch_sources() {
  if compgen -G "$sources/zlib-*/zlib.h" >/dev/null && compgen -G "$sources/libpng1.6-*/png.h" >/dev/null \
    && compgen -G "$sources/giflib-*/gif_lib.h" >/dev/null \
    && compgen -G "$sources/libimagequant-*/libimagequant.h" >/dev/null; then
    return
  fi
  local apt="$out/apt"
  mkdir -p "$apt/lists/partial" "$sources"
  # The machine's own suites, as source lines.
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  if [ -r /etc/os-release ] && grep -q '^ID=ubuntu' /etc/os-release; then
    echo "deb-src http://archive.ubuntu.com/ubuntu $codename main universe" >"$apt/sources.list"
  else
    echo "deb-src http://deb.debian.org/debian $codename main" >"$apt/sources.list"
  fi
  local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=/nonexistent"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -qq)
  echo "== fetching the codecs' sources (zlib, libpng1.6, giflib, libimagequant)"
  apt-get "${options[@]}" update
  (cd "$sources" && apt-get "${options[@]}" source zlib libpng1.6 giflib libimagequant >/dev/null 2>"$apt/source.log") || {
    cat "$apt/source.log" >&2
    exit 1
  }
}

build() {
  fetch_sources
  echo "== building the page"
  emcmake cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=MinSizeRel -DCELKIT_WEB_SOURCES="$sources" \
    ${CELKIT_WERROR:+-DCELKIT_WERROR=ON} >/dev/null
  cmake --build "$out" -j "$(nproc)"
}

case "${1:-serve}" in
  build) build ;;
  serve)
    build
    port=${2:-8640}
    echo "celkit's page: http://127.0.0.1:$port/  (Ctrl+C ends)"
    exec python3 -m http.server --bind 127.0.0.1 "$port" --directory "$out/web"
    ;;
  *)
    echo "usage: scripts/web.sh [serve [PORT] | build]" >&2
    exit 2
    ;;
esac
