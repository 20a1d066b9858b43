#!/usr/bin/env bash
# Starts quelbixw on a virtual X server with one or more game files, takes a
# screenshot of the screen into a PNG and closes everything again.
#
#   tools/screenshot_quelbixw.sh [-o out.png] [-b path/to/quelbixw] [-p Laps] [-l Position] [-c rules.toml]
#                                [-e | file ...]
#   tools/screenshot_quelbixw.sh -a [-o folder]
#
# Without files it opens the first hotlap among examples/; -e starts with no
# file (the empty window). -p names the page files with an extended lap log
# open on ("Report" or "Laps"), -l the plot of the Laps page ("Lap time",
# "Position", "Fuel", "Tyre wear (average)"); -c checks the files (or
# folders) as a league round against a rules file and shows the results
# window. -a takes its shots into a folder (default build/screens): the
# hotlap's report, the built 22-car, 14-lap race with pit stops and crashes
# on its Laps page with lap times and with positions (made by
# make_built_race beside the program's build), the shipped round's results
# window and the empty window. Needs Xvfb and ImageMagick's import (or xwd
# and convert).
# The program runs with its own throw-away settings, so the user's recent
# files and font stay untouched.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=quelbixw.png
binary=${QUELBIXW:-}
settle=${QUELBIXW_SETTLE:-3}
size=${QUELBIXW_SCREEN:-1024x768}

page=
plot=
rules=
all=
empty=
out_given=
while getopts "o:b:p:l:c:ae" opt; do
    case $opt in
        o) out=$OPTARG; out_given=1 ;;
        b) binary=$OPTARG ;;
        p) page=$OPTARG ;;
        l) plot=$OPTARG ;;
        c) rules=$OPTARG ;;
        a) all=1 ;;
        e) empty=1 ;;
        *) echo "usage: $0 [-o out.png] [-b quelbixw] [-p Laps] [-l Position] [-c rules.toml] [-e | file ...] | -a [-o folder]" >&2
           exit 2 ;;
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

if [[ -n $all ]]; then
    folder=${out_given:+$out}
    folder=${folder:-$root/build/screens}
    mkdir -p "$folder"
    # The race is built next to the program: tools/make_built_race.
    make_race=$(cd "$(dirname "$binary")/.." && pwd)/tools/make_built_race
    if [[ ! -x $make_race ]]; then
        echo "make_built_race not found beside $binary: build it first" >&2
        exit 1
    fi
    race_dir=$(mktemp -d)
    trap 'rm -rf "$race_dir"' EXIT
    race=$race_dir/race22.cha
    "$make_race" "$race"
    again=("$0" -b "$binary")
    export QUELBIXW_SCREEN=${QUELBIXW_SCREEN:-1280x900}
    "${again[@]}" -o "$folder/report.png"
    "${again[@]}" -o "$folder/laps_lap_time.png" -p Laps -l "Lap time" "$race"
    "${again[@]}" -o "$folder/laps_position.png" -p Laps -l Position "$race"
    "${again[@]}" -o "$folder/round.png" -c "$root/examples/rules/gp4_simulation.toml" "$root/examples/round"
    "${again[@]}" -o "$folder/empty.png" -e
    exit 0
fi

files=("$@")
if [[ ${#files[@]} -eq 0 && -z $empty ]]; then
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

mkdir -p "$scratch/config/Quelbix"
{
    echo '[Settings]'
    [[ -n $page ]] && echo "Page=$page"
    [[ -n $plot ]] && echo "Plot=$plot"
    # The empty window lists recent files: two of the samples.
    if [[ -n $empty ]]; then
        echo '[Recent%20File%20List]'
        n=1
        for f in "$root"/examples/gp4_100_race_searched.cha "$root"/examples/gp4_102_hotlap_log.hlf; do
            echo "File$n=$f"; n=$((n + 1))
        done
    fi
} >"$scratch/config/Quelbix/quelbixw.conf"
arguments=(${files[@]+"${files[@]}"})
[[ -n $rules ]] && arguments=("--check=$rules" "${files[@]}")

DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$scratch/config" \
    "$binary" -qwindowgeometry "${size}+0+0" "${arguments[@]}" >"$scratch/app.log" 2>&1 &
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
