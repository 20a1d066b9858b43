#!/usr/bin/env bash
# Starts the league server's demo on a free loopback port and has headless
# Chromium draw the leaderboard, a driver's upload page and the organiser's
# submissions page at a phone's and at a desktop's width, into PNG files in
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

shoot() {  # name url
  for size in 390,1100 1280,900; do
    png="$out/$1_${size%,*}px.png"
    # Without these switches Chromium tries to reach Google's servers at start.
    chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
      --disable-component-update --disable-sync --user-data-dir="$profile" --hide-scrollbars \
      --window-size="$size" --screenshot="$png" "$2" 2>/dev/null
    echo "$png"
  done
}
shoot leaderboard "$address/events/1"
shoot upload "$upload"
# Chromium takes no cookie on its command line: the submissions page is
# saved with curl and drawn from the file.
page=$(mktemp --suffix=.html)
curl -s -H "Cookie: qbx_session=$session" "$address/organise/events/1" >"$page"
shoot submissions "file://$page"
rm -f "$page"
