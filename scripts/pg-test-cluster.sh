#!/usr/bin/env bash
# A private PostgreSQL cluster for the tests, on a free loopback port.
#   pg-test-cluster.sh start ENVFILE   starts it and writes PGHOST/PGPORT/PGUSER to ENVFILE
#   pg-test-cluster.sh stop ENVFILE    stops it and removes its folder
# initdb and the server refuse to run as root: as root the cluster runs as
# the "postgres" system user (created when missing).
set -euo pipefail

cmd=${1:?start or stop}
envfile=${2:?env file}

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bindir/initdb" ] || { echo "PostgreSQL server binaries not found (package postgresql)" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$cmd" in
start)
  if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
    useradd --system --home-dir /var/lib/postgresql --shell /bin/bash postgres
  fi
  dir=$(mktemp -d /tmp/kaixun-pg.XXXXXX)
  chmod 0700 "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
  as_owner "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  started=""
  for attempt in $(seq 1 20); do
    port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    if as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 start \
         -o "-p $port -c listen_addresses=127.0.0.1 -c unix_socket_directories=$dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=50" \
         >/dev/null 2>&1; then
      started=1; break
    fi
  done
  [ -n "$started" ] || { echo "could not start the test PostgreSQL cluster:" >&2; cat "$dir/server.log" >&2; exit 1; }
  cat >"$envfile" <<ENV
export PGHOST=127.0.0.1
export PGPORT=$port
export PGUSER=postgres
export KX_PG_CLUSTER_DIR=$dir
ENV
  echo "test PostgreSQL cluster on 127.0.0.1:$port ($dir)"
  ;;
stop)
  [ -f "$envfile" ] || exit 0
  # shellcheck disable=SC1090
  . "$envfile"
  if [ -n "${KX_PG_CLUSTER_DIR:-}" ] && [ -d "$KX_PG_CLUSTER_DIR/data" ]; then
    as_owner "$bindir/pg_ctl" -D "$KX_PG_CLUSTER_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$KX_PG_CLUSTER_DIR"
  fi
  rm -f "$envfile"
  ;;
*)
  echo "usage: $0 start|stop ENVFILE" >&2; exit 2 ;;
esac
