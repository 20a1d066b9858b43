#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the league server's tests and bench:
#   pg_test_cluster.sh start DIR   initdb into a temporary folder, start it on
#                                  127.0.0.1 (a free port; the unix socket in
#                                  that folder), create the database "quelbix"
#                                  and write its connection URL to DIR/url
#   pg_test_cluster.sh stop DIR    stop it and remove the folder
#   pg_test_cluster.sh pause DIR   stop the server, keeping its data
#   pg_test_cluster.sh resume DIR  start it again on the same port
# As root the server runs as the postgres user. The URL carries a password
# made up here, as a real league's would.
set -euo pipefail
command=${1:-}
dir=${2:-}
[ -n "$command" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop|pause|resume DIR" >&2; exit 2; }

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$bin" ] && [ -x "$bin/initdb" ] || { echo "no PostgreSQL server in /usr/lib/postgresql (Debian package postgresql)" >&2; exit 1; }
if [ "$(id -u)" -eq 0 ]; then
  as_server=(runuser -u postgres --)
else
  as_server=()
fi

server_start() {  # cluster port
  "${as_server[@]}" "$bin/pg_ctl" -D "$1/data" -l "$1/log" -w -t 30 \
    -o "-c listen_addresses=127.0.0.1 -p $2 -k $1 -c fsync=on" start >/dev/null
}

case "$command" in
start)
  mkdir -p "$dir"
  cluster=$(mktemp -d /tmp/quelbix-pg-XXXXXX)
  password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  printf '%s\n' "$password" >"$cluster/pwfile"
  [ "${#as_server[@]}" -eq 0 ] || chown -R postgres: "$cluster"
  "${as_server[@]}" "$bin/initdb" -D "$cluster/data" -U postgres --pwfile="$cluster/pwfile" -E UTF8 --locale=C.UTF-8 \
    --auth-local=trust --auth-host=scram-sha-256 >"$cluster/initdb.log" 2>&1 ||
    { cat "$cluster/initdb.log" >&2; rm -rf "$cluster"; exit 1; }
  rm -f "$cluster/pwfile"
  # A free port: the server refuses one that is taken, and another is tried.
  started=
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    port=$((20000 + RANDOM % 40000))
    if server_start "$cluster" "$port" 2>/dev/null; then started=1; break; fi
  done
  [ -n "$started" ] || { cat "$cluster/log" >&2; rm -rf "$cluster"; exit 1; }
  "${as_server[@]}" "$bin/createdb" -h "$cluster" -p "$port" -U postgres quelbix
  printf '%s\n' "$cluster" >"$dir/cluster"
  printf '%s\n' "$port" >"$dir/port"
  printf 'postgresql://postgres:%s@127.0.0.1:%s/quelbix\n' "$password" "$port" >"$dir/url.new"
  chmod 600 "$dir/url.new"
  mv "$dir/url.new" "$dir/url"
  echo "PostgreSQL $("$bin/postgres" --version | awk '{print $3}') on 127.0.0.1:$port ($cluster)"
  ;;
stop)
  [ -f "$dir/cluster" ] || exit 0
  cluster=$(cat "$dir/cluster")
  "${as_server[@]}" "$bin/pg_ctl" -D "$cluster/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$cluster"
  rm -f "$dir/cluster" "$dir/port" "$dir/url"
  ;;
pause)
  cluster=$(cat "$dir/cluster")
  "${as_server[@]}" "$bin/pg_ctl" -D "$cluster/data" -m fast -w stop >/dev/null
  ;;
resume)
  server_start "$(cat "$dir/cluster")" "$(cat "$dir/port")"
  ;;
*)
  echo "usage: $0 start|stop|pause|resume DIR" >&2
  exit 2
  ;;
esac
