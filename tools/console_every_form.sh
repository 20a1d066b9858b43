#!/bin/sh
# Runs the console over the shipped samples in every output form on four
# threads: the plain report at -v0 and -v4, the keyed form, JSON, and the
# league check of the round with its results. Fails when a run ends with
# anything but 0 or 1 (the sanitizer builds end a run they find fault with
# by status 99), showing that run's standard error.
# Usage: console_every_form.sh QUELBIX EXAMPLES_DIR WORK_DIR
set -u
bin=$1 examples=$2 work=$3
mkdir -p "$work"
run() {
  "$bin" -j4 "$@" >"$work/out" 2>"$work/err"
  status=$?
  if [ "$status" -gt 1 ]; then
    echo "quelbix $*: status $status" >&2
    cat "$work/err" >&2
    exit 1
  fi
}
for form in -v0 -v4 -a --json; do
  run "$form" -- "$examples"/*.* "$examples"/round/*.hlf
done
run --check="$examples/rules/gp4_simulation.toml" --results="$work/round.html" -- "$examples"/round/*.hlf
run --json --check="$examples/rules/gp3_all_aids_but_f4.toml" --results="$work/round.json" -- "$examples"/*.*
echo "every form ran clean"
