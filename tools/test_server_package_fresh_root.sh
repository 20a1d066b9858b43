#!/usr/bin/env bash
# Installs the league server's package alone on a fresh Debian 12 root, as
# an organiser's new machine would get it, and shows what came with it: the
# packages apt added (counted), that none of them is Qt or X11 and no Qt
# library is on the root, that the package made its user and folders, and
# that the installed server starts and finds its analyser site and examples,
# and that the deployment guide's commands run as written.
#
#   sudo bash tools/test_server_package_fresh_root.sh FRESH_ROOT [BUILD_DIR]
#
# FRESH_ROOT is a root made by `debootstrap --variant=minbase bookworm`; it
# is copied and never changed. BUILD_DIR (default build-deb) holds
# quelbix-server_VERSION_ARCH.deb (tools/test_package.sh builds it). Needs
# root (chroot, mounts) and apt's network. Not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: $0 FRESH_ROOT [BUILD_DIR]" >&2; exit 2; }
fresh=$(realpath "$1")
build=${2:-build-deb}
[ "$(id -u)" -eq 0 ] || { echo "$0: needs root (chroot and mounts)" >&2; exit 2; }
[ -x "$fresh/usr/bin/apt-get" ] || { echo "$0: $fresh is no Debian root" >&2; exit 2; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/quelbix-server_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "$0: no package $deb (run tools/test_package.sh)" >&2; exit 2; }

work=$(mktemp -d /var/tmp/quelbix-fresh-root.XXXXXX)
root=$work/root
cleanup() {
  for mount in dev sys proc; do umount -R "$root/$mount" 2>/dev/null || true; done
  # Only once nothing is mounted below it any more.
  if ! grep -q " $root/" /proc/mounts; then rm -rf "$work"; fi
}
trap cleanup EXIT
cp -a "$fresh" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# A network that reaches the mirrors through its own certificate authority
# gives the root the same certificates.
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
  mkdir -p "$root/usr/local/share/ca-certificates" "$root/etc/ssl/certs"
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
  cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/ca-certificates.crt"
fi
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --rbind /sys "$root/sys"
cp "$deb" "$root/tmp/"

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
              DEBIAN_FRONTEND=noninteractive "$@"; }

in_root dpkg-query -W -f '${Package}\n' | sort >"$work/before"
timeout 900 chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
  sh -c 'apt-get update -q >/dev/null && apt-get install -y -q "/tmp/$1"' sh "$(basename "$deb")" \
  >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; echo "FAIL apt could not install $deb"; exit 1; }
in_root dpkg-query -W -f '${Package}\n' | sort >"$work/after"
comm -13 "$work/before" "$work/after" >"$work/added"

failed=0
fail() { echo "FAIL $*"; failed=1; }
echo "installed alone on a fresh root: $(basename "$deb")"
echo "packages before: $(wc -l <"$work/before"), after: $(wc -l <"$work/after"), added: $(wc -l <"$work/added")"
sed 's/^/  + /' "$work/added"
if grep -Ei '(qt|x11|xcb|libgl|mesa|wayland|fontconfig|gtk)' "$work/added"; then
  fail "a desktop package came with the server (above)"
else
  echo "ok   no Qt, X11 or other desktop package among them"
fi
qt_libraries=$(find "$root/usr/lib" "$root/lib" -name 'libQt*' 2>/dev/null | wc -l)
[ "$qt_libraries" -eq 0 ] && echo "ok   no Qt library on the root" || fail "$qt_libraries Qt libraries on the root"
in_root ldd /usr/bin/quelbix-server | grep -q 'not found' && fail "a library of quelbix-server is missing" ||
  echo "ok   every library quelbix-server needs is there"

in_root getent passwd quelbix-server >/dev/null && echo "ok   the system user quelbix-server exists" ||
  fail "no user quelbix-server"
for folder in /var/lib/quelbix-server /var/backups/quelbix-server; do
  mode=$(in_root stat -c '%a %U' "$folder" 2>/dev/null || echo missing)
  [ "$mode" = "700 quelbix-server" ] && echo "ok   $folder: 0700, the server's" || fail "$folder: $mode"
done
for file in /lib/systemd/system/quelbix-server.service /lib/systemd/system/quelbix-server-backup.timer \
            /usr/share/quelbix-server/openapi.json; do
  [ -f "$root$file" ] && echo "ok   $file" || fail "missing $file"
done

# The installed server starts (its demo league, on a free loopback port,
# stopped after a few seconds) and finds the site and the examples.
timeout -s TERM 6 chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  runuser -u quelbix-server -- /usr/bin/quelbix-server --demo --listen 127.0.0.1:0 >"$work/demo.out" 2>"$work/demo.err" || true
grep -q '^Serving the league' "$work/demo.out" && echo "ok   the installed server serves its demo league" ||
  { cat "$work/demo.out" "$work/demo.err"; fail "the installed server did not start"; }
if [ -d "$root/usr/share/quelbix-server/site" ]; then
  grep -q 'served at /analyse/' "$work/demo.err" && echo "ok   it serves the analyser at /analyse/" ||
    { cat "$work/demo.err"; fail "the analyser is not served"; }
fi

# The deployment guide's commands as it writes them (docs/deploying.md),
# systemd's part run by hand: the root has no init. The first organiser,
# the shipped season imported, the unit's command serving it, the backup
# timer's command, the restore drill.
guide() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 sh -c "$1" >>"$work/guide.log" 2>&1; }
unit_command() { sed -n 's/^ExecStart=//p' "$root/lib/systemd/system/$1"; }
keep=$(sed -n 's/^Environment=QUELBIX_BACKUPS_KEEP=//p' "$root/lib/systemd/system/quelbix-server-backup.service")
guide 'printf "organiser horse\n" |
  runuser -u quelbix-server -- quelbix-server --data /var/lib/quelbix-server --init --add-organiser lea' &&
  echo "ok   the first organiser" || fail "the first organiser (guide.log below)"
guide 'mkdir -p /etc/quelbix-server &&
  cp -r /usr/share/doc/quelbix-server/examples/seasons /usr/share/doc/quelbix-server/examples/rules /etc/quelbix-server/ &&
  runuser -u quelbix-server -- quelbix-server --data /var/lib/quelbix-server \
    --import-season /etc/quelbix-server/seasons/gp4_2027.toml' &&
  echo "ok   the shipped season imported" || fail "the season import"
serve=$(unit_command quelbix-server.service)
timeout -s TERM 5 chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin runuser -u quelbix-server -- $serve \
  >"$work/serve.out" 2>&1 || true
grep -q '^Serving the league in /var/lib/quelbix-server' "$work/serve.out" && echo "ok   the unit's command serves the league" ||
  { cat "$work/serve.out"; fail "the unit's command did not serve"; }
backup=$(unit_command quelbix-server-backup.service | sed "s/\${QUELBIX_BACKUPS_KEEP}/$keep/")
guide "runuser -u quelbix-server -- $backup" && echo "ok   the backup timer's command: $backup" || fail "the backup"
guide 'newest=$(ls -1 /var/backups/quelbix-server/league-*.tar | tail -1)
  runuser -u quelbix-server -- quelbix-server --restore "$newest" --data /var/backups/quelbix-server/restore-drill
  runuser -u quelbix-server -- quelbix-server --data /var/backups/quelbix-server/restore-drill --verify && echo "the backup restores"
  rm -rf /var/backups/quelbix-server/restore-drill' &&
  grep -q '^the backup restores$' "$work/guide.log" && echo "ok   the restore drill: the backup restores" ||
  fail "the restore drill"
[ $failed -eq 0 ] || sed 's/^/     | /' "$work/guide.log"
du -sh --apparent-size "$root/usr/share/quelbix-server" "$root/usr/bin/quelbix-server" 2>/dev/null | sed 's/^/     /'
[ $failed -eq 0 ] && echo "quelbix-server alone: $(wc -l <"$work/added") packages added, no Qt" || exit 1
