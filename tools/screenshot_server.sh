#!/usr/bin/env bash
# Starts the league server's demo on a free loopback port and has headless
# Chromium draw the leaderboard, a driver's upload page, the season's
# standings (of the events' own rules, of the open class, and the page for
# other sites' frames), and the organiser's submissions, stewarding, season
# and audit pages at a phone's and at a desktop's width, into PNG files in
# build/server-pages/ (or the folder given).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/server-pages}
mkdir -p "$out"
[ -x build/server/quelbix-server ] || bash tools/build.sh
command -v chromium >/dev/null || bash tools/install_packages.sh chromium

log=$(mktemp)
build/server/quelbix-server --demo --listen 127.0.0.1:0 >"$log" 2>/dev/null &
server=$!
profile=$(mktemp -d)
trap 'kill "$server" 2>/dev/null; rm -rf "$profile" "$log"' EXIT
for _ in $(seq 50); do grep -q '^Serving' "$log" && grep -q 'upload?token=' "$log" && break; sleep 0.1; done
address=$(grep -o 'http://127.0.0.1:[0-9]*' "$log" | head -1)
upload=$(grep -o 'http://[^ ]*upload?token=[^ ]*' "$log" | head -1)

# The organiser's pages need a login: one made for this run, by its cookie.
cookie_jar=$(mktemp)
data=$(sed -n 's/^Serving the league in \(.*\) at .*/\1/p' "$log")
printf 'screenshot-password\n' | build/server/quelbix-server --data "$data" --add-organiser screenshots 2>/dev/null
curl -s -c "$cookie_jar" -o /dev/null -d 'name=screenshots&password=screenshot-password' "$address/login"
session=$(awk '$6 == "qbx_session" { print $7 }' "$cookie_jar")
rm -f "$cookie_jar"

shoot() {  # name url [tall]
  sizes="390,1100 1280,900"
  [ "${3:-}" = tall ] && sizes="390,2600 1280,1800"
  for size in $sizes; do
    png="$out/$1_${size%,*}px.png"
    # Without these switches Chromium tries to reach Google's servers at start.
    chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
      --disable-component-update --disable-sync --user-data-dir="$profile" --hide-scrollbars \
      --window-size="$size" --screenshot="$png" "$2" 2>/dev/null
    echo "$png"
  done
}
event=$(grep -o '/events/[0-9]*' "$log" | head -1)
standings=$(grep -o '/seasons/[0-9]*/standings' "$log" | head -1)
shoot leaderboard "$address$event"
shoot upload "$upload"
shoot standings "$address$standings"
shoot standings_open "$address$standings?class=open"
shoot standings_embed "$address$standings/embed"
# Chromium takes no cookie on its command line: the organiser's pages are
# saved with curl and drawn from the files.
organised() {  # name path
  page=$(mktemp --suffix=.html)
  curl -s -H "Cookie: qbx_session=$session" "$address$2" >"$page"
  shoot "$1" "file://$page" tall
  rm -f "$page"
}
organised submissions "/organise$event"
organised stewarding "/organise/events/2"
organised season "/organise${standings%/standings}"
organised audit "/organise/audit"
