#!/usr/bin/env bash
# A private three-node MariaDB Galera cluster for the cluster tests: 127.0.0.1 only, small
# buffers, rsync state transfer, the same test user, password and schema as mariadb.sh.
#   galera.sh start      start it (no-op when it already runs) and print the settings
#   galera.sh stop       stop every node and remove the data
#   galera.sh env        print "export ..." lines with the connection settings
#   galera.sh halt N     stop node N (1-3) and keep its data (tests of a node that goes away)
#   galera.sh revive N   start a halted node N again; it rejoins and waits until it is synced
#
# Settings printed by start/env:
#   CORVINA_CLUSTER_HOST          127.0.0.1
#   CORVINA_CLUSTER_PORTS         the client ports of nodes 1, 2 and 3, comma-separated
#   CORVINA_CLUSTER_USER, CORVINA_CLUSTER_PASSWORD, CORVINA_CLUSTER_SCHEMA   the test logon
#   CORVINA_CLUSTER_SERVICES_DIR  the services folder, so tests can run halt and revive
# Ports: CORVINA_CLUSTER_PORT (default 33406) is the client port of node 1, the next two are
# nodes 2 and 3; CORVINA_CLUSTER_GALERA_PORT (default 33416) the first of three replication
# ports, followed by the incremental (+10) and full (+20) state transfer ports of each node.
set -euo pipefail

base="${CORVINA_SERVICES_DIR:-${TMPDIR:-/tmp}/corvina-services}"
dir="$base/galera"
envfile="$dir/env"
user=corvina_test
password="${CORVINA_TEST_DB_PASSWORD:-corvina-test-pw}"
schema=corvina_test
provider=/usr/lib/galera/libgalera_smm.so
nodes=(1 2 3)

# As root the servers run as "mysql": the rsync daemon of a state transfer started by root would
# write as "nobody".
os_user() {
  if [ "$(id -u)" -eq 0 ] && id mysql >/dev/null 2>&1; then echo mysql; else id -un; fi
}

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

# The first of three consecutive free ports from $1 on, with their +10 and +20 ports free too
# when $2 says so.
free_block() {
  local port=$1 spread=$2 k ok
  while :; do
    ok=1
    for k in 0 1 2; do
      port_free $((port + k)) || ok=0
      if [ "$spread" = 1 ]; then
        port_free $((port + k + 10)) || ok=0
        port_free $((port + k + 20)) || ok=0
      fi
    done
    [ $ok = 1 ] && { echo "$port"; return 0; }
    port=$((port + 3))
  done
}

node_dir() { echo "$dir/node$1"; }

running() {
  local d
  d=$(node_dir "$1")
  [ -f "$d/mysqld.pid" ] && kill -0 "$(cat "$d/mysqld.pid")" 2>/dev/null
}

client() {
  local n=$1
  shift
  "$(find_bin mariadb mysql)" --no-defaults --protocol=socket -S "$(node_dir "$n")/mysqld.sock" -u root "$@"
}

status_of() {
  client "$1" -N -B -e "show status like '$2'" 2>/dev/null | cut -f2
}

# The node's option file: the state transfer script reads it too.
write_config() {
  local n=$1 d port gport cluster
  d=$(node_dir "$n")
  port=$(( $(cat "$dir/port") + n - 1 ))
  gport=$(( $(cat "$dir/galera-port") + n - 1 ))
  cluster=""
  for k in "${nodes[@]}"; do
    cluster+="${cluster:+,}127.0.0.1:$(( $(cat "$dir/galera-port") + k - 1 ))"
  done
  cat >"$d/my.cnf" <<CNF
[mysqld]
datadir=$d/data
socket=$d/mysqld.sock
port=$port
bind-address=127.0.0.1
pid-file=$d/mysqld.pid
log-error=$d/error.log
user=$(os_user)
skip-name-resolve
innodb-buffer-pool-size=${CORVINA_CLUSTER_POOL:-96M}
innodb-log-file-size=16M
innodb-autoinc-lock-mode=2
innodb-flush-log-at-trx-commit=0
max-connections=100
local-infile=1
character-set-server=utf8mb4
collation-server=utf8mb4_general_ci
binlog-format=ROW
default-storage-engine=InnoDB
performance-schema=OFF
wsrep-on=ON
wsrep-provider=$provider
wsrep-cluster-name=corvina-test
wsrep-node-name=node$n
wsrep-node-address=127.0.0.1:$gport
wsrep-cluster-address=gcomm://$cluster
wsrep-provider-options="gmcast.listen_addr=tcp://127.0.0.1:$gport;ist.recv_addr=127.0.0.1:$((gport + 10));gcache.size=64M;gcs.fc_limit=256"
wsrep-sst-method=rsync
wsrep-sst-receive-address=127.0.0.1:$((gport + 20))
wsrep-slave-threads=2
CNF
}

# Starts node $1 (with --wsrep-new-cluster when $2 is "bootstrap") and waits until it is synced.
launch() {
  local n=$1 d daemon
  d=$(node_dir "$n")
  daemon=$(find_bin mariadbd mysqld) || { echo "galera.sh: mariadb-server is not installed (run scripts/install-deps.sh)" >&2; exit 1; }
  [ -r "$provider" ] || { echo "galera.sh: $provider not found: galera-4 is not installed (run scripts/install-deps.sh)" >&2; exit 1; }
  local extra=()
  [ "${2:-}" = bootstrap ] && extra=(--wsrep-new-cluster)
  # The state transfer script is found on the PATH.
  PATH="$PATH:/usr/sbin:/usr/bin" "$daemon" --defaults-file="$d/my.cnf" "${extra[@]}" >/dev/null 2>&1 &
  for _ in $(seq 1 480); do
    if [ -S "$d/mysqld.sock" ] && [ "$(status_of "$n" wsrep_local_state_comment)" = Synced ]; then return 0; fi
    sleep 0.25
  done
  echo "galera.sh: node $n did not start" >&2
  cat "$d/error.log" >&2 || true
  exit 1
}

wait_size() {
  for _ in $(seq 1 240); do
    [ "$(status_of "$1" wsrep_cluster_size)" = "$2" ] && return 0
    sleep 0.25
  done
  echo "galera.sh: the cluster did not reach $2 nodes" >&2
  exit 1
}

stop_node() {
  local d pid
  d=$(node_dir "$1")
  running "$1" || return 0
  pid=$(cat "$d/mysqld.pid")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 240); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.25; done
  kill -9 "$pid" 2>/dev/null || true
}

all_running() {
  for n in "${nodes[@]}"; do running "$n" || return 1; done
}

start() {
  if all_running && [ -f "$envfile" ]; then cat "$envfile"; return 0; fi
  stop
  local installer
  installer=$(find_bin mariadb-install-db mysql_install_db) || { echo "galera.sh: mariadb-install-db not found" >&2; exit 1; }
  command -v rsync >/dev/null || { echo "galera.sh: rsync is not installed (run scripts/install-deps.sh)" >&2; exit 1; }
  mkdir -p "$dir"
  free_block "${CORVINA_CLUSTER_PORT:-33406}" 0 >"$dir/port"
  free_block "${CORVINA_CLUSTER_GALERA_PORT:-33416}" 1 >"$dir/galera-port"
  for n in "${nodes[@]}"; do
    mkdir -p "$(node_dir "$n")/data"
    write_config "$n"
  done
  # Only the first node gets system tables: the others receive everything by state transfer.
  chown -R "$(os_user)" "$dir"
  "$installer" --no-defaults --datadir="$(node_dir 1)/data" --user="$(os_user)" \
    --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 \
    || { cat "$dir/install.log" >&2; exit 1; }
  launch 1 bootstrap
  client 1 <<SQL
CREATE DATABASE IF NOT EXISTS \`$schema\` CHARACTER SET utf8mb4;
CREATE USER IF NOT EXISTS '$user'@'127.0.0.1' IDENTIFIED BY '$password';
CREATE USER IF NOT EXISTS '$user'@'localhost' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'127.0.0.1';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'localhost';
SQL
  launch 2
  launch 3
  wait_size 1 3

  local port
  port=$(cat "$dir/port")
  cat >"$envfile" <<ENV
export CORVINA_CLUSTER_HOST=127.0.0.1
export CORVINA_CLUSTER_PORTS=$port,$((port + 1)),$((port + 2))
export CORVINA_CLUSTER_USER=$user
export CORVINA_CLUSTER_PASSWORD=$password
export CORVINA_CLUSTER_SCHEMA=$schema
export CORVINA_CLUSTER_SERVICES_DIR=$base
ENV
  chmod 600 "$envfile"
  cat "$envfile"
}

stop() {
  # The last node to stop goes last, so a restart would bootstrap from the newest state.
  for n in 3 2 1; do stop_node "$n"; done
  rm -rf "$dir"
}

node_arg() {
  case "${1:-}" in
    1|2|3) echo "$1" ;;
    *) echo "galera.sh: which node (1, 2 or 3)?" >&2; exit 2 ;;
  esac
}

halt() {
  local n
  n=$(node_arg "${1:-}")
  running "$n" || { echo "galera.sh: node $n is not running" >&2; exit 1; }
  stop_node "$n"
}

revive() {
  local n other
  n=$(node_arg "${1:-}")
  running "$n" && return 0
  [ -f "$(node_dir "$n")/my.cnf" ] || { echo "galera.sh: no halted node $n" >&2; exit 1; }
  launch "$n"
  other=$(( n % 3 + 1 ))
  wait_size "$other" 3
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  halt) halt "${2:-}" ;;
  revive) revive "${2:-}" ;;
  env) if all_running && [ -f "$envfile" ]; then cat "$envfile"; else echo "galera.sh: not running" >&2; exit 1; fi ;;
  *) echo "usage: $0 start|stop|env|halt N|revive N" >&2; exit 2 ;;
esac
