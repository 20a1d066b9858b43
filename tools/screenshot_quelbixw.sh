#!/usr/bin/env bash
# Starts quelbixw on a virtual X server with one or more game files, takes a
# screenshot of the screen into a PNG and closes everything again.
#
#   tools/screenshot_quelbixw.sh [-o out.png] [-b path/to/quelbixw] [file ...]
#
# Without files it opens the first hotlap among examples/. Needs Xvfb and
# ImageMagick's import (or xwd and convert). The program runs with its own
# throw-away settings, so the user's recent files and font stay untouched.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=quelbixw.png
binary=${QUELBIXW:-}
settle=${QUELBIXW_SETTLE:-3}
size=${QUELBIXW_SCREEN:-1024x768}

while getopts "o:b:" opt; do
    case $opt in
        o) out=$OPTARG ;;
        b) binary=$OPTARG ;;
        *) echo "usage: $0 [-o out.png] [-b quelbixw] [file ...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

if [[ -z $binary ]]; then
    for candidate in "$root"/build/win/quelbixw "$root"/build-*/win/quelbixw; do
        if [[ -x $candidate ]]; then binary=$candidate; break; fi
    done
fi
if [[ -z $binary || ! -x $binary ]]; then
    echo "quelbixw not found: build it first or pass -b" >&2
    exit 1
fi

files=("$@")
if [[ ${#files[@]} -eq 0 ]]; then
    shopt -s nullglob nocaseglob
    for f in "$root"/examples/*hotlap* "$root"/examples/*.hl?; do files=("$f"); break; done
    shopt -u nullglob nocaseglob
    if [[ ${#files[@]} -eq 0 ]]; then
        echo "no sample file in examples/: name one on the command line" >&2
        exit 1
    fi
fi

for tool in Xvfb; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

# A free display number.
display=99
while [[ -e /tmp/.X$display-lock || -e /tmp/.X11-unix/X$display ]]; do display=$((display + 1)); done

scratch=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    local status=$?
    if [[ -n $app_pid ]]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$scratch"
    exit "$status"
}
trap cleanup EXIT

Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
    [[ -e /tmp/.X11-unix/X$display ]] && break
    sleep 0.1
done
[[ -e /tmp/.X11-unix/X$display ]] || { echo "Xvfb did not start" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }

DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$scratch/config" \
    "$binary" -qwindowgeometry "${size}+0+0" "${files[@]}" >"$scratch/app.log" 2>&1 &
app_pid=$!
sleep "$settle"
if ! kill -0 "$app_pid" 2>/dev/null; then
    echo "quelbixw ended early:" >&2
    cat "$scratch/app.log" >&2
    app_pid=
    exit 1
fi

if command -v import >/dev/null; then
    DISPLAY=":$display" import -window root "$out"
else
    DISPLAY=":$display" xwd -root -silent | convert xwd:- "$out"
fi
echo "screenshot: $out"
