#!/usr/bin/env bash
# Peak memory of quelbix over batches of 10, 100 and 1,000 files (copies of
# the samples), on one thread and on two: it must not grow with the number of
# files.
set -euo pipefail
cd "$(dirname "$0")/.."
quelbix=build/console/quelbix
[ -x "$quelbix" ] || { echo "build first (tools/build.sh)"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir" "$dir.peak"' EXIT
shopt -s nullglob
samples=(examples/*.hl? examples/*.up? examples/*.ra? examples/*.qr? examples/*.ch?)
for i in $(seq 0 999); do
  cp "${samples[$((i % ${#samples[@]}))]}" "$dir/$i.$(basename "${samples[$((i % ${#samples[@]}))]}")"
done
for jobs in 1 2; do
  for n in 10 100 1000; do
    mapfile -t files < <(ls "$dir" | head -n "$n" | sed "s|^|$dir/|")
    /usr/bin/time -o "$dir.peak" -f '%M' "$quelbix" -v4 -j$jobs "${files[@]}" >/dev/null 2>&1 || true
    echo "-j$jobs, $n files: peak resident memory $(cat "$dir.peak") KB"
  done
done
