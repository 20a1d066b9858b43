#!/usr/bin/env bash
# Builds the Debian package and checks it as an installed system would see
# it: lintian; the control fields and the files it installs; the desktop
# entry (desktop-file-validate); the file types (xmllint, update-mime-database,
# the samples' types by extension and by content, quelbixw as their default
# application); the manual pages (man --warnings); the bash completion; and
# one version in the package, the changelog and the programs.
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
deb=$build/quelbix_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "no package $deb" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$deb" "$root"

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
  lintian --fail-on error,warning "${suppress[@]}" "$deb" | tee "$work/lintian"
  ! grep -q '^[EW]:' "$work/lintian"
}
check "lintian: no error or warning" lintian_clean

control_fields() {
  local field value
  dpkg-deb -f "$deb" Package Version Architecture Maintainer Section Depends
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] &&
    [ "$(dpkg-deb -f "$deb" Maintainer)" = "Quelbix developers <quelbix-support@example.org>" ] &&
    [ "$(dpkg-deb -f "$deb" Section)" = utils ] || return 1
  # Computed from the binaries: the C library, the C++ runtime, Qt and toml++.
  value=$(dpkg-deb -f "$deb" Depends)
  for field in libc6 libstdc++6 libqt6widgets6 libqt6printsupport6 libtomlplusplus3; do
    [[ ", $value," == *", $field "* || ", $value," == *", $field,"* ]] || { echo "Depends lacks $field"; return 1; }
  done
}
check "control: version, maintainer, section, computed dependencies" control_fields

installed_files() {
  local f missing=0
  for f in usr/bin/quelbix usr/bin/quelbixw usr/bin/quelbix-server \
           usr/share/man/man1/quelbix.1.gz usr/share/man/man1/quelbixw.1.gz \
           usr/share/man/man1/quelbix-server.1.gz lib/systemd/system/quelbix-server.service \
           usr/share/applications/quelbixw.desktop usr/share/mime/packages/quelbix.xml \
           usr/share/icons/hicolor/scalable/apps/quelbixw.svg \
           usr/share/icons/hicolor/scalable/mimetypes/application-x-gpx-hotlap.svg \
           usr/share/icons/hicolor/scalable/mimetypes/application-x-gpx-saved-game.svg \
           usr/share/bash-completion/completions/quelbix \
           usr/share/doc/quelbix/copyright usr/share/doc/quelbix/changelog.gz \
           usr/share/doc/quelbix/README.md usr/share/doc/quelbix/docs/console.md \
           usr/share/doc/quelbix/docs/images/laps.png \
           usr/share/doc/quelbix/examples/gp4_102_hotlap_log.hlf \
           usr/share/doc/quelbix/examples/round/ben_hollister.hlf \
           usr/share/doc/quelbix/examples/rules/gp4_simulation.toml; do
    [ -f "$root/$f" ] || { echo "missing /$f"; missing=1; }
  done
  return $missing
}
check "files: programs, manual pages, desktop, types, icons, completion, documents" installed_files

one_version() {
  "$root/usr/bin/quelbix" --version | head -1
  [ "$("$root/usr/bin/quelbix" --version | head -1)" = "quelbix (Quelbix) $version" ] &&
    zcat "$root/usr/share/doc/quelbix/changelog.gz" >"$work/changelog" &&
    [ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] &&
    zcat "$root/usr/share/man/man1/quelbix.1.gz" | grep -q "^\.TH QUELBIX 1 .* \"Quelbix $version\""
}
check "version $version in the package, the changelog, --version and the manual page" one_version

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
    named=$(zcat "$page" | grep -o '/usr/share/doc/quelbix/docs/[A-Za-z0-9_\\-]*\.md' | sed 's/\\-/-/g')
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

echo "package checks: $passed passed, $failed failed ($deb)"
[ "$failed" -eq 0 ]
