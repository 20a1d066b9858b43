#!/bin/sh
# Checks that every C++ file of the tree is laid out as .clang-format says,
# and names the files that are not (with the first lines clang-format would
# change). Exit status 0: all laid out; 1: some are not; 77: no clang-format
# (the test run counts that as skipped).
#
#   tools/check_format.sh          # the whole tree
#   tools/check_format.sh FILE...  # only these files
#
# To lay a file out: clang-format -i FILE
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

format=${CLANG_FORMAT:-}
if [ -z "$format" ]; then
    for candidate in clang-format clang-format-14 clang-format-15 clang-format-16; do
        if command -v "$candidate" >/dev/null 2>&1; then format=$candidate; break; fi
    done
fi
if [ -z "$format" ]; then
    echo "check_format: clang-format is not installed (tools/setup_debian.sh installs it)" >&2
    exit 77
fi

list_files() {
    if [ $# -gt 0 ]; then
        printf '%s\n' "$@"
    elif git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git -C "$root" ls-files -- '*.cpp' '*.h'
    else
        find core console win server web tests bench fuzz tools packaging examples \
            \( -name '*.cpp' -o -name '*.h' \) -type f 2>/dev/null | sort
    fi
}

bad=0
checked=0
list_files "$@" > "${TMPDIR:-/tmp}/check_format.$$"
trap 'rm -f "${TMPDIR:-/tmp}/check_format.$$"' EXIT
while IFS= read -r file; do
    [ -f "$file" ] || continue
    checked=$((checked + 1))
    if ! "$format" --style=file "$file" | cmp -s "$file" -; then
        bad=$((bad + 1))
        echo "not laid out as .clang-format says: $file" >&2
        "$format" --style=file "$file" | diff -u "$file" - | sed -n '3,12p' >&2 || true
    fi
done < "${TMPDIR:-/tmp}/check_format.$$"

if [ "$bad" -gt 0 ]; then
    echo "check_format: $bad of $checked files differ; run clang-format -i on them" >&2
    exit 1
fi
echo "check_format: $checked files laid out as .clang-format says"
