#!/usr/bin/env bash
# Builds the three Debian packages (quelbix, quelbixw, quelbix-server) and
# checks them as an installed system would see them: lintian; the control
# fields, the computed dependencies (none of Qt or X11 for the server) and
# the files each installs, no file in two packages; the server's units
# (systemd-analyze verify); the desktop entry (desktop-file-validate); the
# file types (xmllint, update-mime-database, the samples' types by extension
# and by content, quelbixw as their default application); the manual pages
# (man --warnings); the bash completion; and one version in the packages,
# their changelogs and the programs.
#
#   bash tools/test_package.sh [BUILD_DIR]      (default: build-deb)
#
# The build uses Debian's hardening flags, as a Debian build would; tests and
# benchmarks are left out of it.
set -euo pipefail
cd "$(dirname "$0")/.."
# What building and checking the package needs, on a fresh machine too.
bash tools/setup_debian.sh
root_dir=$PWD
build=${1:-build-deb}

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# The core passes fixed texts held in variables to a printf-style writer,
# which -Werror=format-security refuses; the warning itself stays on.
export DEB_CXXFLAGS_MAINT_STRIP=-Werror=format-security
if [ ! -f "$build/CMakeCache.txt" ]; then
  CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUELBIX_BUILD_TESTS=OFF -DQUELBIX_BUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target package

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
packages=(quelbix quelbixw quelbix-server)
declare -A deb
for package in "${packages[@]}"; do
  deb[$package]=$build/${package}_${version}_$(dpkg --print-architecture).deb
  [ -f "${deb[$package]}" ] || { echo "no package ${deb[$package]}" >&2; exit 1; }
done
# The analyser's static site is in the server package when the build wrote it.
site_built=$(sed -n 's/^QUELBIX_SITE_BUILD_DIR:INTERNAL=//p' "$build/CMakeCache.txt")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# All three unpacked into one root, as a machine with all three has them.
root=$work/root
for package in "${packages[@]}"; do dpkg-deb -x "${deb[$package]}" "$root"; done

passed=0
failed=0
# check NAME COMMAND...: the command must succeed and print nothing on
# standard error; what it printed is shown when it fails.
check() {
  local name=$1
  shift
  if "$@" >"$work/out" 2>&1; then
    passed=$((passed + 1))
    echo "ok   $name"
  else
    failed=$((failed + 1))
    echo "FAIL $name"
    sed 's/^/     /' "$work/out"
  fi
}

# Tags accepted on purpose; docs/installing.md says why.
lintian_accepted=(
)
lintian_clean() {
  local suppress=()
  [ ${#lintian_accepted[@]} -eq 0 ] || suppress=(--suppress-tags "$(IFS=,; echo "${lintian_accepted[*]}")")
  lintian --fail-on error,warning "${suppress[@]}" "${deb[@]}" | tee "$work/lintian"
  ! grep -q '^[EW]:' "$work/lintian"
}
check "lintian: no error or warning in any of the three" lintian_clean

# depends_on PACKAGE NAME...: each NAME is among the package's dependencies.
depends_on() {
  local value name
  value=$(dpkg-deb -f "${deb[$1]}" Depends)
  shift
  for name in "$@"; do
    [[ ", $value," == *", $name "* || ", $value," == *", $name,"* ]] || { echo "Depends lacks $name: $value"; return 1; }
  done
}
control_fields() {
  local package section
  for package in "${packages[@]}"; do
    dpkg-deb -f "${deb[$package]}" Package Version Architecture Maintainer Section Depends
    case $package in quelbix | quelbixw) section=utils ;; quelbix-server) section=web ;; esac
    [ "$(dpkg-deb -f "${deb[$package]}" Package)" = "$package" ] &&
      [ "$(dpkg-deb -f "${deb[$package]}" Version)" = "$version" ] &&
      [ "$(dpkg-deb -f "${deb[$package]}" Maintainer)" = "Quelbix developers <quelbix-support@example.org>" ] &&
      [ "$(dpkg-deb -f "${deb[$package]}" Section)" = "$section" ] || { echo "$package: wrong fields"; return 1; }
  done
  # Computed from the binaries: the C library, the C++ runtime, toml++, Qt
  # for the windowed program, the server's libraries for the server.
  depends_on quelbix libc6 libstdc++6 libtomlplusplus3 &&
    depends_on quelbixw libc6 libstdc++6 libqt6widgets6 libqt6printsupport6 libtomlplusplus3 quelbix &&
    depends_on quelbix-server libc6 libstdc++6 libtomlplusplus3 libsodium23 libpq5 libsqlite3-0 passwd
}
check "control: name, version, maintainer, section, computed dependencies of each" control_fields

# The server package brings no desktop: no Qt, no X11, nothing of quelbixw.
server_without_desktop() {
  local depends
  depends=$(dpkg-deb -f "${deb[quelbix-server]}" Depends)
  echo "$depends"
  ! grep -Eqi 'qt|libx11|libxcb|libgl|quelbixw' <<<"$depends" && ! grep -q 'quelbix' <<<"${depends//quelbix-server/}"
}
check "the server package depends on no Qt, no X11 and on neither other package" server_without_desktop

installed_files() {
  local f missing=0 files
  files=(usr/bin/quelbix usr/share/man/man1/quelbix.1.gz usr/share/bash-completion/completions/quelbix
         usr/share/doc/quelbix/copyright usr/share/doc/quelbix/changelog.gz
         usr/share/doc/quelbix/README.md usr/share/doc/quelbix/docs/console.md
         usr/share/doc/quelbix/docs/images/laps.png
         usr/share/doc/quelbix/examples/gp4_102_hotlap_log.hlf
         usr/share/doc/quelbix/examples/round/ben_hollister.hlf
         usr/share/doc/quelbix/examples/rules/gp4_simulation.toml
         usr/bin/quelbixw usr/share/man/man1/quelbixw.1.gz
         usr/share/applications/quelbixw.desktop usr/share/mime/packages/quelbix.xml
         usr/share/icons/hicolor/scalable/apps/quelbixw.svg
         usr/share/icons/hicolor/scalable/mimetypes/application-x-gpx-hotlap.svg
         usr/share/icons/hicolor/scalable/mimetypes/application-x-gpx-saved-game.svg
         usr/share/doc/quelbixw/copyright usr/share/doc/quelbixw/changelog.gz
         usr/bin/quelbix-server usr/share/man/man1/quelbix-server.1.gz
         lib/systemd/system/quelbix-server.service lib/systemd/system/quelbix-server-backup.service
         lib/systemd/system/quelbix-server-backup.timer usr/share/quelbix-server/openapi.json
         usr/share/doc/quelbix-server/copyright usr/share/doc/quelbix-server/changelog.gz
         usr/share/doc/quelbix-server/docs/deploying.md usr/share/doc/quelbix-server/docs/server.md
         usr/share/doc/quelbix-server/examples/seasons/gp4_2027.toml
         usr/share/doc/quelbix-server/examples/round/ben_hollister.hlf)
  [ -z "$site_built" ] || files+=(usr/share/quelbix-server/site/index.html usr/share/quelbix-server/site/quelbix.js
                                  usr/share/quelbix-server/site/quelbix.wasm usr/share/quelbix-server/site/quelbix.wasm.gz)
  for f in "${files[@]}"; do
    [ -f "$root/$f" ] || { echo "missing /$f"; missing=1; }
  done
  [ -n "$site_built" ] || echo "(the build wrote no analyser site: emscripten is not installed)"
  return $missing
}
check "files: programs, manual pages, desktop, types, icons, completion, units, site, documents" installed_files

# Which package holds what: each program in its own package, and no file
# in two packages (apt would refuse to install the second).
package_contents() {
  local package bad=0
  for package in "${packages[@]}"; do
    dpkg-deb -c "${deb[$package]}" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort >"$work/$package.files"
  done
  grep -qx /usr/bin/quelbix "$work/quelbix.files" && ! grep -q '^/usr/bin/quelbix[w-]' "$work/quelbix.files" &&
    grep -qx /usr/bin/quelbixw "$work/quelbixw.files" && ! grep -q '/usr/bin/quelbix$' "$work/quelbixw.files" &&
    grep -qx /usr/bin/quelbix-server "$work/quelbix-server.files" &&
    ! grep -q '/usr/bin/quelbixw\?$' "$work/quelbix-server.files" || { echo "a program in the wrong package"; bad=1; }
  sort "$work"/*.files | uniq -d | tee "$work/shared"
  [ ! -s "$work/shared" ] && [ $bad -eq 0 ]
}
check "each program in its own package, no file in two" package_contents

# The units as systemd reads them (the program they start is the unpacked one).
units_valid() {
  local unit
  for unit in quelbix-server.service quelbix-server-backup.service quelbix-server-backup.timer; do
    sed "s|/usr/bin/quelbix-server|$root/usr/bin/quelbix-server|g" "$root/lib/systemd/system/$unit" >"$work/$unit"
  done
  SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no "$work"/quelbix-server.service \
    "$work"/quelbix-server-backup.service "$work"/quelbix-server-backup.timer 2>&1 | grep -v "Failed to .*bus" |
    tee "$work/units"
  [ ! -s "$work/units" ]
}
check "systemd-analyze verify: the server's unit, the backup service and its timer" units_valid

one_version() {
  local package
  "$root/usr/bin/quelbix" --version | head -1
  [ "$("$root/usr/bin/quelbix" --version | head -1)" = "quelbix (Quelbix) $version" ] || return 1
  for package in "${packages[@]}"; do
    zcat "$root/usr/share/doc/$package/changelog.gz" >"$work/changelog" &&
      [ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] || { echo "$package's changelog"; return 1; }
  done
  zcat "$root/usr/share/man/man1/quelbix.1.gz" | grep -q "^\.TH QUELBIX 1 .* \"Quelbix $version\""
}
check "version $version in the packages, their changelogs, --version and the manual page" one_version

# desktop-file-validate fails only on errors; its warnings and hints count too.
desktop_clean() {
  desktop-file-validate "$root/usr/share/applications/quelbixw.desktop" | tee "$work/desktop"
  [ ! -s "$work/desktop" ]
}
check "desktop-file-validate quelbixw.desktop" desktop_clean
check "xmllint: the file types are well-formed XML" xmllint --noout "$root/usr/share/mime/packages/quelbix.xml"

# The file types compiled beside the system's own, as the package's trigger
# would, and asked about each sample: by name (the glob decides) and by
# content alone (the magic decides).
export XDG_DATA_HOME=$work/home XDG_DATA_DIRS=$root/usr/share:/usr/share XDG_CONFIG_HOME=$work/config
mime_db() {
  update-mime-database "$root/usr/share/mime" 2>&1 | tee "$work/mime"
  [ ! -s "$work/mime" ]
}
check "update-mime-database accepts the file types" mime_db
type_of() { mimetype --brief "$@" 2>&1; }
hotlap=application/x-gpx-hotlap
saved=application/x-gpx-saved-game
sample_types() {
  local f want bad=0
  for f in examples/*.* examples/round/*.hlf; do
    case ${f##*.} in
      txt) continue ;;
      hl?) want=$hotlap ;;
      *) want=$saved ;;
    esac
    for how in "" --magic-only; do
      got=$(type_of $how "$f")
      [ "$got" = "$want" ] || { echo "$f ${how:-by name}: $got, not $want"; bad=1; }
    done
  done
  return $bad
}
check "every sample's type by extension and by content" sample_types

# Headers varied where the samples do not: the second magic, uncompressed
# data, upper-case extensions, and headers that must not match.
content_cases() {
  local bad=0 name header want got
  while read -r name header want; do
    cp examples/gp4_102_hotlap_log.hlf "$work/$name"
    printf "$header" | dd of="$work/$name" conv=notrunc status=none
    got=$(type_of "$work/$name")
    [ "$got" = "$want" ] || { echo "$name ($header): $got, not $want"; bad=1; }
  done <<EOF
second_magic_lap \xed\xfe\xad\xab\x8e $hotlap
uncompressed_lap \xbe\xa1\x3d\x85\x0f $hotlap
second_magic_game \xed\xfe\xad\xab\x13 $saved
uncompressed_game \xbe\xa1\x3d\x85\x0b $saved
UPPER.HLB \xbe\xa1\x3d\x85\x8e $hotlap
UPPER.CHB \xbe\xa1\x3d\x85\x88 $saved
big_endian_magic \x85\x3d\xa1\xbe\x8e application/octet-stream
other_type_byte \xbe\xa1\x3d\x85\x03 application/octet-stream
EOF
  return $bad
}
check "types by content: both magics, either compression, upper case, non-matches" content_cases

default_application() {
  local type got
  update-desktop-database "$root/usr/share/applications"
  for type in $hotlap $saved; do
    got=$(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
            xdg-mime query default "$type")
    [ "$got" = quelbixw.desktop ] || { echo "$type: '$got'"; return 1; }
  done
}
check "quelbixw is the default application of both types" default_application

man_clean() {
  local page
  for page in "$root"/usr/share/man/man1/*.1.gz; do
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null
  done | tee "$work/man"
  [ ! -s "$work/man" ]
}
check "man --warnings: every manual page" man_clean

# Each manual page points to its pages of the manual in /usr/share/doc.
manual_named() {
  local page path named bad=0
  for page in "$root"/usr/share/man/man1/*.1.gz; do
    named=$(zcat "$page" | grep -o '/usr/share/doc/quelbix[a-z\\-]*/docs/[A-Za-z0-9_\\-]*\.md' | sed 's/\\-/-/g')
    [ -n "$named" ] || { echo "${page##*/} names no page of the manual"; bad=1; }
    for path in $named; do
      [ -f "$root$path" ] || { echo "${page##*/} names $path, which is not installed"; bad=1; }
    done
  done
  return $bad
}
check "the manual pages name installed pages of the manual" manual_named

# The completion, driven as bash drives it: the line is split into words
# at blanks and at '=' and ':', and the candidates replace the last word.
completion_cases() {
  mkdir -p "$work/files/sub"
  touch "$work"/files/{lap.hlf,LAP2.HLA,game.cha,race.rah,notes.txt,rules.toml,frame.cfg}
  (cd "$work/files" && bash --norc --noprofile -c '
    export LC_ALL=C
    source /usr/share/bash-completion/bash_completion
    source "$1"
    bad=0
    complete_line() {  # LINE EXPECTED-CANDIDATES (sorted, blank-separated)
      local line=$1 want=$2 word= c i
      COMP_WORDS=(); COMP_LINE=$line; COMP_POINT=${#line}
      for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ $c == " " ]]; then [[ $word ]] && COMP_WORDS+=("$word"); word=
        elif [[ $c == [=:] ]]; then [[ $word ]] && COMP_WORDS+=("$word"); COMP_WORDS+=("$c"); word=
        else word+=$c; fi
      done
      [[ $word || $line == *" " ]] && COMP_WORDS+=("$word")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      COMPREPLY=()
      _quelbix quelbix "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
      local got
      got=$(printf "%s\n" "${COMPREPLY[@]}" | sort | xargs)
      [[ $got == "$want" ]] || { echo "\"$line\": got \"$got\", want \"$want\""; bad=1; }
    }
    complete_line "quelbix " "LAP2.HLA game.cha lap.hlf race.rah sub"
    complete_line "quelbix -v4 --json la" "lap.hlf"
    complete_line "quelbix --ch" "--check="
    complete_line "quelbix --check=" "rules.toml sub"
    complete_line "quelbix --check=r" "rules.toml"
    complete_line "quelbix --check=rules.toml --res" "--results="
    complete_line "quelbix -a:fr" "frame.cfg"
    complete_line "quelbix -a=fr" "frame.cfg"
    complete_line "quelbix --results=n" "notes.txt"
    complete_line "quelbix -j" "-j"
    complete_line "quelbix --j" "--jobs= --json"
    complete_line "quelbix -a" "-a -a: -a="
    exit $bad
  ' bash "$root/usr/share/bash-completion/completions/quelbix")
}
check "bash completion: options, option values and game files" completion_cases

echo "package checks: $passed passed, $failed failed (${deb[*]})"
[ "$failed" -eq 0 ]
