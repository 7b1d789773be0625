#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests and the server benchmarks.
#
#   pg-cluster.sh start STATE_DIR [max_connections]
#   pg-cluster.sh stop STATE_DIR
#
# start makes a new cluster in a private temporary folder, listening only on
# a Unix socket in that folder, creates the database "kvapp" and writes its
# connection string to STATE_DIR/conninfo. stop stops the cluster and removes
# its folder. The tests' cluster does not sync its writes (fsync and full
# page writes off); KV_CLUSTER_DURABLE=1 keeps the server's own durability,
# as a school's server has it, for benchmarks of writes. PostgreSQL refuses to run as root, so as root the cluster runs
# as the "postgres" user that the server package creates.
set -euo pipefail

bin=/usr/lib/postgresql/15/bin
action=${1:?start or stop}
state=${2:?state folder}
mkdir -p "$state"

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop_cluster() {
  if [ -f "$state/cluster" ]; then
    local dir
    dir=$(cat "$state/cluster")
    if [ -d "$dir/data" ]; then
      as_owner "$bin/pg_ctl" -D "$dir/data" stop -m immediate >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    rm -f "$state/cluster" "$state/conninfo"
  fi
}

case "$action" in
start)
  [ -x "$bin/initdb" ] || { echo "PostgreSQL 15 is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
  stop_cluster # a cluster left by an interrupted run
  dir=$(mktemp -d /tmp/kvpg.XXXXXX)
  chmod 755 "$dir"
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$dir"; fi
  echo "$dir" >"$state/cluster"
  as_owner "$bin/initdb" -D "$dir/data" -A trust -U postgres --no-sync -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
  port=5432
  unsynced="-c fsync=off -c full_page_writes=off"
  if [ "${KV_CLUSTER_DURABLE:-0}" = 1 ]; then unsynced=""; fi
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/log" -w start \
    -o "-k $dir -p $port -c listen_addresses='' -c max_connections=${3:-100} $unsynced" >/dev/null ||
    { cat "$dir/log" >&2; exit 1; }
  as_owner "$bin/createdb" -h "$dir" -p "$port" -U postgres kvapp
  echo "host=$dir port=$port dbname=kvapp user=postgres" >"$state/conninfo"
  echo "server started: $(cat "$state/conninfo")"
  ;;
stop)
  stop_cluster
  ;;
*)
  echo "usage: $0 start|stop STATE_DIR" >&2
  exit 2
  ;;
esac
