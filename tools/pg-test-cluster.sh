#!/usr/bin/env bash
# A throw-away PostgreSQL 15 cluster for the class-record tests, reachable only
# through a Unix socket in its own folder (no TCP port), with the roles and the
# database that tools/records-postgresql.sql gives a school's server.
#
#   tools/pg-test-cluster.sh start DIR         make the cluster in DIR (a folder it
#                                              creates), start it, run the SQL file
#   tools/pg-test-cluster.sh stop DIR          stop the server and remove DIR
#   tools/pg-test-cluster.sh server-stop DIR   stop the server only (pg_ctl -m fast)
#   tools/pg-test-cluster.sh server-start DIR  start it again
#
# The store URLs are then postgresql:///permo?host=DIR&user=permo_teacher (or
# user=permo_drill). Logins over the socket are trusted; only the server's user
# (and root) may reach the socket. initdb refuses to run as root, so as root the
# server runs as the system user "postgres" that the Debian package makes.
#
# Without the server's programs (package postgresql-15) "start" exits with 77,
# which CTest reports as skipped; where CI is set in the environment it fails.
set -euo pipefail

bin=${PG_BIN:-/usr/lib/postgresql/15/bin}
here=$(cd "$(dirname "$0")" && pwd)
marker=.permo-test-cluster

usage() {
  echo "usage: $0 start|stop|server-stop|server-start DIR" >&2
  exit 2
}
[[ $# -eq 2 ]] || usage
command=$1
dir=$(realpath -m -- "$2")
data=$dir/data
# libpq's socket path is at most 107 bytes: DIR/.s.PGSQL.5432.
if (( ${#dir} > 90 )); then
  echo "pg-test-cluster: the folder name is too long for a socket: $dir" >&2
  exit 2
fi
case $dir in
  *[\'\"\\\ ]*) echo "pg-test-cluster: no quotes, backslashes or spaces in the folder name: $dir" >&2; exit 2 ;;
esac

# Runs a server program as the cluster's owner, from inside the cluster folder
# (the caller's folder may be closed to that user).
as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    (cd "$dir" && runuser -u postgres -- "$@")
  else
    (cd "$dir" && "$@")
  fi
}

server_running() {
  [[ -f $data/postmaster.pid ]] && as_owner "$bin/pg_ctl" -D "$data" status >/dev/null 2>&1
}

server_stop() {
  if server_running; then
    as_owner "$bin/pg_ctl" -D "$data" -m fast -w -t 60 stop >/dev/null
  fi
}

server_start() {
  if ! as_owner "$bin/pg_ctl" -D "$data" -l "$dir/server.log" -w -t 60 start >/dev/null; then
    echo "pg-test-cluster: the server did not start; its log:" >&2
    tail -n 30 "$dir/server.log" >&2 || true
    return 1
  fi
}

remove() {
  [[ -d $dir ]] || return 0
  if [[ ! -f $dir/$marker ]]; then
    echo "pg-test-cluster: $dir was not made by this script; left as it is" >&2
    return 1
  fi
  # Everything goes: no need for the shutdown checkpoint.
  if server_running; then
    as_owner "$bin/pg_ctl" -D "$data" -m immediate -w -t 60 stop >/dev/null
  fi
  rm -rf -- "$dir"
}

start() {
  if [[ ! -x $bin/postgres ]]; then
    echo "pg-test-cluster: PostgreSQL 15 is not installed ($bin/postgres is missing);" \
         "install postgresql-15 (tools/install-deps.sh test) to run the tests that need it" >&2
    [[ -n ${CI:-} ]] && exit 1
    exit 77
  fi
  if [[ $(id -u) -eq 0 ]] && ! id postgres >/dev/null 2>&1; then
    echo "pg-test-cluster: running as root, but there is no user \"postgres\" to run the server as" >&2
    exit 1
  fi
  # A cluster left behind by a run that was killed goes first.
  remove
  mkdir -p -- "$dir"
  touch "$dir/$marker"
  chmod 700 "$dir"
  [[ $(id -u) -eq 0 ]] && chown -R postgres:postgres "$dir"

  if ! as_owner "$bin/initdb" -D "$data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 --no-sync \
      >"$dir/initdb.log" 2>&1; then
    echo "pg-test-cluster: initdb failed:" >&2
    cat "$dir/initdb.log" >&2
    exit 1
  fi
  # Local logins over the socket only; the folder (0700) keeps others out.
  echo "local all all trust" | as_owner tee "$data/pg_hba.conf" >/dev/null
  as_owner tee -a "$data/postgresql.conf" >/dev/null <<EOF

# pg-test-cluster.sh
listen_addresses = ''
unix_socket_directories = '$dir'
unix_socket_permissions = 0700
EOF
  server_start
  # The roles and the database exactly as a school's administrator makes them;
  # logins are trusted here, so the roles get no password.
  "$bin/psql" -X -q -h "$dir" -U postgres -d postgres -v ON_ERROR_STOP=1 \
    -v teacher_password= -v drill_password= -f "$here/records-postgresql.sql"
  echo "pg-test-cluster: running in $dir: postgresql:///permo?host=$dir&user=permo_teacher"
}

case $command in
  start) start ;;
  stop) remove ;;
  server-stop) server_stop ;;
  server-start) server_start ;;
  *) usage ;;
esac
