#!/usr/bin/env bash
# Shows a round's results page in a real browser: checks the shipped round
# (examples/round/) against the shipped simulation-class rules, writes the
# HTML results, and has headless Chromium draw the page at a phone's and at a
# desktop's width into PNG files.
#
#   tools/render_results_html.sh [output folder, default build/results]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/results}
mkdir -p "$out"
[ -x build/console/quelbix ] || bash tools/build.sh
command -v chromium >/dev/null || bash tools/install_packages.sh chromium

status=0
build/console/quelbix --check=examples/rules/gp4_simulation.toml --results="$out/round.html" \
  -- examples/round/*.hlf >"$out/verdicts.txt" 2>/dev/null || status=$?
[ "$status" -le 1 ] || { echo "the check failed with status $status" >&2; exit 1; }

profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
page="file://$(realpath "$out/round.html")"
for size in 390,1100 1280,900; do
  png="$out/round_${size%,*}px.png"
  # Without these switches Chromium tries to reach Google's servers at start.
  chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$profile" --hide-scrollbars \
    --window-size="$size" --screenshot="$png" "$page" 2>/dev/null
  echo "$png"
done
