#!/usr/bin/env bash
# Writes the standings and audit pages of a made-up season
# (render_league_pages) and has headless Chromium draw them at a phone's and
# at a desktop's width, into PNG files in build/league-pages/ (or the folder
# given).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/league-pages}")
mkdir -p "$out"
[ -d build ] || bash tools/build.sh
cmake --build build -j2 --target render_league_pages
command -v chromium >/dev/null || bash tools/install_packages.sh chromium

pages=$(mktemp -d)
profile=$(mktemp -d)
trap 'rm -rf "$pages" "$profile"' EXIT
build/server/render_league_pages "$pages"

shoot() {  # name file sizes...
  local name=$1 file=$2
  shift 2
  for size in "$@"; do
    png="$out/${name}_${size%,*}px.png"
    # Without these switches Chromium tries to reach Google's servers at start.
    chromium --headless=new --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
      --disable-component-update --disable-sync --user-data-dir="$profile" --hide-scrollbars \
      --window-size="$size" --screenshot="$png" "file://$pages/$file" 2>/dev/null
    echo "$png"
  done
}
shoot standings standings.html 390,1600 1280,1100
shoot standings_embed standings_embed.html 390,700 640,600
shoot audit audit.html 390,1400 1280,800
