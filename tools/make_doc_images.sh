#!/usr/bin/env bash
# Writes the pictures of the README and the manual (docs/images/) again from
# the current build, with the project's own screenshot scripts:
#
#   laps.png           quelbixw on a built 22-car race's Laps page
#   compare.png        quelbixw's Compare view of that race (the player and
#                      the two leaders), on its Splits page
#   round.png          quelbixw's results window of the shipped round, the
#                      file that broke the most rules selected
#   results-phone.png  the round's published results page on a phone
#   leaderboard-phone.png  the demo league's leaderboard on a phone
#   upload-phone.png   a demo driver's upload page on a phone
#   standings.png      the demo season's standings on a desktop
#   browser.png        the page in the browser with files judged by a league's rules
#                      (its Chromium test's picture; needs build/web-wasm from emscripten)
#
# and shrinks them into small palette PNGs. Look at them before committing.
#
#   tools/make_doc_images.sh [output folder, default docs/images]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/images}
mkdir -p "$out"
for program in console/quelbix win/quelbixw tools/quelbixw_scene server/quelbix-server; do
  [ -x "build/$program" ] || { bash tools/build.sh; break; }
done
command -v convert >/dev/null || bash tools/install_packages.sh imagemagick

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Paths relative to the project folder, as a user would type them: the
# results window shows the rules file's path. The Laps page shows the built
# 22-car race with its stops and crashes.
[ -x build/tools/make_built_race ] || cmake --build build --target make_built_race
build/tools/make_built_race "$work/race22.cha"
QUELBIXW_SCREEN=980x760 bash tools/screenshot_quelbixw.sh -b build/win/quelbixw -o "$work/laps-screen.png" \
  -p Laps -l "Lap time" "$work/race22.cha"
QUELBIXW_SCREEN=1280x800 bash tools/screenshot_quelbixw.sh -b build/win/quelbixw -o "$work/round-screen.png" \
  -s failed -c examples/rules/gp4_simulation.toml examples/round
QUELBIXW_SCREEN=1100x760 bash tools/screenshot_quelbixw.sh -b build/win/quelbixw -o "$work/compare-screen.png" \
  -p Laps -s compare:splits "$work/race22.cha"

# window_only SHOT PICTURE: the document window alone, cut out of the
# program's screen: from the first row whose right edge shows the document
# area's grey (below the menu and toolbar), less the status bar, trimmed of
# that grey.
mdi_grey='srgb(159,159,159)'
window_only() {
  local shot=$1 picture=$2 w h top=0 y
  w=$(identify -format %w "$shot")
  h=$(identify -format %h "$shot")
  for y in $(seq 20 120); do
    if [ "$(convert "$shot" -format "%[pixel:p{$((w - 3)),$y}]" info:)" = "$mdi_grey" ]; then
      top=$y
      break
    fi
  done
  [ "$top" -gt 0 ] || { echo "no document area in $shot: did the window's look change?" >&2; exit 1; }
  convert "$shot" -crop "x$((h - top - 26))+0+$top" +repage -bordercolor "$mdi_grey" -border 1 -fuzz 1% -trim \
    +repage "$picture"
}
window_only "$work/laps-screen.png" "$work/laps.png"
window_only "$work/round-screen.png" "$work/round.png"
window_only "$work/compare-screen.png" "$work/compare.png"
bash tools/render_results_html.sh "$work/results"
bash tools/screenshot_server.sh "$work/server"
node tests/web/page_in_chromium.js --site build/web-wasm/site --examples examples --out "$work/web"

# shrink SHOT PICTURE WIDTH [HEIGHT]: scaled down to WIDTH pixels (never up)
# and, when HEIGHT is given, cut to at most HEIGHT pixels from the top, less
# the empty page below the content; in at most 256 colours.
shrink() {
  local shot=$1 picture=$2 width=$3 height=${4:-}
  [ -f "$shot" ] || { echo "no screenshot $shot: did a screenshot script change?" >&2; exit 1; }
  local crop=() content
  if [ -n "$height" ]; then
    # The bounding box of what differs from the page's background: WxH+X+Y.
    content=$(convert "$shot" -resize "${width}x>" -fuzz 2% -format '%@' info:)
    content=${content#*x}
    content=$((${content%%+*} + ${content##*+} + 16))
    [ "$content" -lt "$height" ] && height=$content
    crop=(-crop "x$height+0+0" +repage)
  fi
  convert "$shot" -resize "${width}x>" "${crop[@]}" -strip -dither None -colors 256 "PNG8:$picture"
  echo "$picture: $(identify -format '%wx%h' "$picture"), $(($(stat -c %s "$picture") / 1024)) KiB"
}
shrink "$work/laps.png" "$out/laps.png" 800
shrink "$work/round.png" "$out/round.png" 800
shrink "$work/compare.png" "$out/compare.png" 800
shrink "$work/results/round_390px.png" "$out/results-phone.png" 390 780
shrink "$work/server/leaderboard_390px.png" "$out/leaderboard-phone.png" 390 780
shrink "$work/server/upload_390px.png" "$out/upload-phone.png" 390 780
shrink "$work/server/standings_1280px.png" "$out/standings.png" 800 600
shrink "$work/web/page_1280.png" "$out/browser.png" 800
