#!/usr/bin/env bash
# Starts quelbixw on a virtual X server with one or more game files, takes a
# screenshot of the screen into a PNG and closes everything again.
#
#   tools/screenshot_quelbixw.sh [-o out.png] [-b path/to/quelbixw] [-p Laps] [-l Position] [-c rules.toml]
#                                [-s scene] [-e | file ...]
#   tools/screenshot_quelbixw.sh -a [-o folder]
#
# Without files it opens the first hotlap among examples/; -e starts with no
# file (the empty window). -p names the page files with an extended lap log
# open on ("Report" or "Laps"), -l the plot of the Laps page ("Lap time",
# "Position", "Fuel", "Tyre wear (average)"); -c checks the files (or
# folders) as a league round against a rules file and shows the results
# window. -s plays a scene once the files are open (quelbixw_scene, built
# beside make_built_race): "hover" rests the pointer on a pit-in mark so its
# tool tip shows, "compare" and "compare:splits" open the Compare view (of
# the race's leaders and the player, or with -c of the round's three
# fastest laps), "preview" the print preview of the Laps page.
#
# -a takes its shots into a folder (default build/screens), at each screen
# size of QUELBIXW_SIZES (default "800x600 1280x800 1920x1080"), named
# after the shot and the size: the hotlap's report, the built 22-car,
# 14-lap race with pit stops and crashes (make_built_race) on its Laps page
# with lap times and with positions, a pit-in mark's tool tip, the Compare
# view of the race and of the shipped round (its lap times and its
# splits), the printed chart in the print preview, the round's results
# window and the empty window; and once the race's chart as exported
# (chart.png, chart.svg and chart-svg.png, the SVG drawn again). Needs Xvfb
# and ImageMagick's import (or xwd and convert).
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
scene=
all=
empty=
out_given=
while getopts "o:b:p:l:c:s:ae" opt; do
    case $opt in
        s) scene=$OPTARG ;;
        o) out=$OPTARG; out_given=1 ;;
        b) binary=$OPTARG ;;
        p) page=$OPTARG ;;
        l) plot=$OPTARG ;;
        c) rules=$OPTARG ;;
        a) all=1 ;;
        e) empty=1 ;;
        *) echo "usage: $0 [-o out.png] [-b quelbixw] [-p Laps] [-l Position] [-c rules.toml] [-s scene] [-e | file ...] | -a [-o folder]" >&2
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
    round=("$root/examples/round")
    rules_file=$root/examples/rules/gp4_simulation.toml
    for size in ${QUELBIXW_SIZES:-800x600 1280x800 1920x1080}; do
        export QUELBIXW_SCREEN=$size
        "${again[@]}" -o "$folder/report-$size.png"
        "${again[@]}" -o "$folder/laps_lap_time-$size.png" -p Laps -l "Lap time" "$race"
        "${again[@]}" -o "$folder/laps_position-$size.png" -p Laps -l Position "$race"
        "${again[@]}" -o "$folder/hover-$size.png" -p Laps -l "Lap time" -s hover "$race"
        "${again[@]}" -o "$folder/compare-$size.png" -p Laps -s compare "$race"
        "${again[@]}" -o "$folder/compare_round-$size.png" -s compare -c "$rules_file" "${round[@]}"
        "${again[@]}" -o "$folder/compare_splits-$size.png" -s compare:splits -c "$rules_file" "${round[@]}"
        "${again[@]}" -o "$folder/preview-$size.png" -p Laps -l "Lap time" -s preview "$race"
        "${again[@]}" -o "$folder/round-$size.png" -c "$rules_file" "${round[@]}"
        "${again[@]}" -o "$folder/empty-$size.png" -e
    done
    # The exported chart needs no screen.
    scene_tool=$(dirname "$make_race")/quelbixw_scene
    QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$race_dir/config \
        "$scene_tool" --scene=export:"$folder" -qwindowgeometry 1280x800 "$race"
    echo "exported: $folder/chart.png $folder/chart.svg $folder/chart-svg.png"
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
program=$binary
if [[ -n $scene ]]; then
    program=$(cd "$(dirname "$binary")/.." && pwd)/tools/quelbixw_scene
    [[ -x $program ]] || { echo "quelbixw_scene not found beside $binary: build it first" >&2; exit 1; }
    arguments=("--scene=$scene" "${arguments[@]}")
fi

DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$scratch/config" \
    "$program" -qwindowgeometry "${size}+0+0" "${arguments[@]}" >"$scratch/app.log" 2>&1 &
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
