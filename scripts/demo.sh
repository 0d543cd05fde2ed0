#!/usr/bin/env bash
# A real import from a fresh Debian 12 machine: installs what is missing, builds corvina-cli and
# the desktop program, starts the private MariaDB, creates a demo schema, runs the session files
# of examples/ (one messy CSV into a table, a folder of branch files into another), shows what
# happened and, when a display is present, opens the main window logged on to the demo schema.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${CORVINA_JOBS:-$(nproc)}
schema=corvina_demo
work="${CORVINA_DEMO_DIR:-$root/build-demo/work}"
cli="$root/build-demo/apps/corvina-cli/corvina-cli"
desktop="$root/build-demo/apps/corvina/corvina"

section() { printf '\n== %s\n' "$*"; }

section "packages"
bash scripts/install-deps.sh

section "build (Release, build-demo/)"
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCORVINA_TESTS=OFF -DCORVINA_BENCH=OFF -DCORVINA_FUZZ=OFF -DCORVINA_GUI=ON >/dev/null
if ! cmake --build build-demo --target corvina-cli corvina -j "$jobs" >build-demo/build.log 2>&1; then
  grep -E 'error|FAILED' build-demo/build.log | head -n 20
  echo "demo: the build failed, see build-demo/build.log" >&2
  exit 1
fi
tail -n 1 build-demo/build.log

section "MariaDB on 127.0.0.1"
eval "$(bash scripts/services/mariadb.sh start | grep '^export ')"
echo "server $CORVINA_TEST_DB_HOST:$CORVINA_TEST_DB_PORT, user $CORVINA_TEST_DB_USER, schema $schema"
# The password travels in the environment, never on a command line.
export MYSQL_PWD="$CORVINA_TEST_DB_PASSWORD"
sql() {
  mariadb --no-defaults --protocol=tcp -h "$CORVINA_TEST_DB_HOST" -P "$CORVINA_TEST_DB_PORT" \
    -u "$CORVINA_TEST_DB_USER" "$@"
}
sql -e "DROP DATABASE IF EXISTS \`$schema\`; CREATE DATABASE \`$schema\` CHARACTER SET utf8mb4;"
sql "$schema" <examples/schema.sql
echo "created $schema.orders and $schema.branch_sales (examples/schema.sql)"

section "session files in $work"
rm -rf "$work"
mkdir -p "$work/data"
chmod 700 "$work"
cp examples/orders.csv "$work/data/"
cp -r examples/branches "$work/data/"
shopt -u patsub_replacement 2>/dev/null || true
fill() {
  local text
  text=$(<"$1")
  text=${text//@DATA@/$work/data}
  text=${text//@SCHEMA@/$schema}
  text=${text//@HOST@/$CORVINA_TEST_DB_HOST}
  text=${text//@PORT@/$CORVINA_TEST_DB_PORT}
  text=${text//@USER@/$CORVINA_TEST_DB_USER}
  text=${text//@PASSWORD@/$CORVINA_TEST_DB_PASSWORD}
  (umask 077 && printf '%s\n' "$text" >"$2")
  chmod 600 "$2"
}
fill examples/orders.ldr "$work/orders.ldr"
fill examples/branches.ldm "$work/branches.ldm"
ls -l "$work"

log="$work/demo.log"
section "1-to-1: corvina-cli session=orders.ldr (logon from its [TargetDB] section)"
echo "\$ corvina-cli session=$work/orders.ldr logfile=$log"
status_orders=0
"$cli" "session=$work/orders.ldr" "logfile=$log" || status_orders=$?
echo "exit status $status_orders"

section "N-to-1: corvina-cli session=branches.ldm (logon from the arguments, password from MYSQL_PWD)"
echo "\$ corvina-cli session=$work/branches.ldm server=... port=... username=... database=$schema logfile=$log"
status_branches=0
"$cli" "session=$work/branches.ldm" "server=$CORVINA_TEST_DB_HOST" "port=$CORVINA_TEST_DB_PORT" \
  "username=$CORVINA_TEST_DB_USER" "database=$schema" "logfile=$log" || status_branches=$?
echo "exit status $status_branches"

section "loaded rows"
sql --table "$schema" -e "SELECT * FROM orders ORDER BY order_id; SELECT * FROM branch_sales ORDER BY order_id;"

section "job log $log"
tr -d '\r' <"$log"

section "bad-record files (rejected rows as the source had them)"
found=0
while IFS= read -r -d '' bad; do
  found=1
  echo "-- $bad"
  tr -d '\r' <"$bad"
done < <(find "$work/data" -name '*_bad.*' -print0 | sort -z)
[ $found -eq 1 ] || echo "(none)"

section "corvina-cli sniff=orders.csv (what the program proposes for the file)"
"$cli" "sniff=$work/data/orders.csv"

section "summary"
echo "orders.ldr    exit status $status_orders (0 all loaded, 1 failed, 2 rows rejected)"
echo "branches.ldm  exit status $status_branches"
echo "work folder   $work"

section "desktop program"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # Logged on with the [TargetDB] section of the 1-to-1 session, so the window opens on the demo schema.
  CORVINA_LOGON_FILE="$work/orders.ldr" "$desktop" >"$work/desktop.log" 2>&1 &
  echo "opened the main window (pid $!), logged on to $schema; its output goes to $work/desktop.log"
else
  echo "no display: run $desktop on a desktop to open the main window"
fi
