#!/usr/bin/env bash
# A private MariaDB server for the tests and the demo: its own data directory under a temporary
# folder, 127.0.0.1 only, a port of its own, a test user with a password.
#   mariadb.sh start   start it (no-op when it already runs) and print the settings
#   mariadb.sh stop    stop it and remove its data
#   mariadb.sh env     print "export ..." lines with the connection settings
#   mariadb.sh halt    stop the server and keep its data (tests of a server that goes away)
#   mariadb.sh revive  start a halted server again on its port
set -euo pipefail

base="${CORVINA_SERVICES_DIR:-${TMPDIR:-/tmp}/corvina-services}"
dir="$base/mariadb"
envfile="$dir/env"
user=corvina_test
password="${CORVINA_TEST_DB_PASSWORD:-corvina-test-pw}"
schema=corvina_test

find_bin() {
  for b in "$@"; do
    if command -v "$b" >/dev/null 2>&1; then command -v "$b"; return 0; fi
    if [ -x "/usr/sbin/$b" ]; then echo "/usr/sbin/$b"; return 0; fi
  done
  return 1
}

port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

running() {
  [ -f "$dir/mysqld.pid" ] && kill -0 "$(cat "$dir/mysqld.pid")" 2>/dev/null
}

client() {
  "$(find_bin mariadb mysql)" --no-defaults --protocol=socket -S "$dir/mysqld.sock" -u root "$@"
}

launch() {
  local daemon os_user
  daemon=$(find_bin mariadbd mysqld) || { echo "mariadb.sh: mariadb-server is not installed (run scripts/install-deps.sh)" >&2; exit 1; }
  os_user=$(id -un)
  echo "$1" >"$dir/port"
  "$daemon" --no-defaults --datadir="$dir/data" --socket="$dir/mysqld.sock" \
    --port="$1" --bind-address=127.0.0.1 --pid-file="$dir/mysqld.pid" \
    --log-error="$dir/error.log" --user="$os_user" --skip-name-resolve \
    --innodb-buffer-pool-size="${CORVINA_TEST_DB_POOL:-512M}" --innodb-log-file-size=256M --max-connections=200 \
    --local-infile=1 --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
    >/dev/null 2>&1 &

  for _ in $(seq 1 120); do
    if [ -S "$dir/mysqld.sock" ] && client -e "select 1" >/dev/null 2>&1; then break; fi
    sleep 0.25
  done
  client -e "select 1" >/dev/null 2>&1 || { echo "mariadb.sh: server did not start" >&2; cat "$dir/error.log" >&2; exit 1; }
}

halt() {
  running || { echo "mariadb.sh: not running" >&2; exit 1; }
  local pid
  pid=$(cat "$dir/mysqld.pid")
  kill "$pid"
  for _ in $(seq 1 120); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.25; done
  echo "mariadb.sh: server did not stop" >&2
  exit 1
}

revive() {
  running && return 0
  [ -f "$dir/port" ] || { echo "mariadb.sh: no halted server" >&2; exit 1; }
  launch "$(cat "$dir/port")"
}

start() {
  if running && [ -f "$envfile" ]; then cat "$envfile"; return 0; fi
  local installer os_user port
  installer=$(find_bin mariadb-install-db mysql_install_db) || { echo "mariadb.sh: mariadb-install-db not found" >&2; exit 1; }
  os_user=$(id -un)
  rm -rf "$dir"
  mkdir -p "$dir"
  port=${CORVINA_TEST_DB_PORT:-33306}
  while ! port_free "$port"; do port=$((port + 1)); done

  "$installer" --no-defaults --datadir="$dir/data" --user="$os_user" \
    --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 \
    || { cat "$dir/install.log" >&2; exit 1; }

  launch "$port"

  client <<SQL
CREATE DATABASE IF NOT EXISTS \`$schema\` CHARACTER SET utf8mb4;
CREATE USER IF NOT EXISTS '$user'@'127.0.0.1' IDENTIFIED BY '$password';
CREATE USER IF NOT EXISTS '$user'@'localhost' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'127.0.0.1';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'localhost';
FLUSH PRIVILEGES;
SQL

  cat >"$envfile" <<ENV
export CORVINA_TEST_DB_HOST=127.0.0.1
export CORVINA_TEST_DB_PORT=$port
export CORVINA_TEST_DB_USER=$user
export CORVINA_TEST_DB_PASSWORD=$password
export CORVINA_TEST_DB_SCHEMA=$schema
export CORVINA_TEST_DB_SOCKET=$dir/mysqld.sock
ENV
  chmod 600 "$envfile"
  cat "$envfile"
}

stop() {
  if running; then
    local pid
    pid=$(cat "$dir/mysqld.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  halt) halt ;;
  revive) revive ;;
  env) if running && [ -f "$envfile" ]; then cat "$envfile"; else echo "mariadb.sh: not running" >&2; exit 1; fi ;;
  *) echo "usage: $0 start|stop|env|halt|revive" >&2; exit 2 ;;
esac
