#!/usr/bin/env bash
# Builds the page that analyses game files in the browser with Debian's
# emscripten into build-web/, and its folder of static files anyone can
# host into build-web/site/ (docs/browser.md). The native build (tools/build.sh)
# builds the same in build/web-wasm/ for its tests.
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's emscripten finds Debian's node-acorn through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -G Ninja -S . -B build-web -DCMAKE_BUILD_TYPE=Release
cmake --build build-web -j2 --target web_site
du -b build-web/site/quelbix.wasm build-web/site/quelbix.wasm.gz
