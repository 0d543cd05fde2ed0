#!/usr/bin/env bash
# Imports the loading benchmark's file (bench/gen_orders.py) into an empty table with corvina-cli
# and through the wizard's convert page (corvina_bench_convert loads the same session and runs it
# as the summary page's "Next" does) under a virtual display, in the same run. Prints the medians,
# the ratio page / command line (goal: at most 1.05) and the longest gap between two event pumps
# of the page's runs (goal: under 100 ms). Then the time from "Stop" to the end of the run, in the
# middle of the file and while another session holds a lock on the table (goal: under a second).
#   bench/convert_page_vs_cli.sh [rows] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
rounds=${2:-3}
build=${BUILD_DIR:-build}
cli="$build/apps/corvina-cli/corvina-cli"
page="$build/bench/corvina_bench_convert"
for tool in "$cli" "$page"; do [ -x "$tool" ] || { echo "build $tool first" >&2; exit 1; }; done
eval "$(bash scripts/services/mariadb.sh start | grep '^export ')"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
data="$work/orders.csv"
python3 bench/gen_orders.py "$rows" "$data"
echo "file: $rows rows, $(du -h "$data" | cut -f1)"

. bench/bench_orders.sh
create_bench_orders
# The page maps the session's columns as saved (without MapColumns it would propose its own).
write_bench_session "$work/bench.ldr" "$data" 0 "MapColumns=1
Columns=1|2|3|4|5|6|7|8|9|10
SelectedColumnNames=id|order_date|ship_date|customer|city|qty|unit_price|amount|discount|note
LogFile=$work/page.log"

seconds_since() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN {printf "%.3f\n", b - a}'; }

by_cli() {
  sql "TRUNCATE TABLE bench_orders"
  local start
  start=$(date +%s.%N)
  MYSQL_PWD="$CORVINA_TEST_DB_PASSWORD" "$cli" "session=$work/bench.ldr" "server=$CORVINA_TEST_DB_HOST" \
    "port=$CORVINA_TEST_DB_PORT" "username=$CORVINA_TEST_DB_USER" "database=$CORVINA_TEST_DB_SCHEMA" \
    "logfile=$work/cli.log" >/dev/null 2>&1
  seconds_since "$start"
}

# The page's process is timed whole, as the command line's is; it prints its own figures too.
by_page() {
  sql "TRUNCATE TABLE bench_orders"
  local start
  start=$(date +%s.%N)
  xvfb-run -a -s "-screen 0 1280x800x24" "$page" "$work/bench.ldr" "$@" >"$work/page.out" 2>"$work/page.err" || { cat "$work/page.err" "$work/page.log" >&2; exit 1; }
  seconds_since "$start"
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
field() { awk -v k="$1" '{for (i = 1; i < NF; ++i) if ($i == k) print $(i + 1)}' "$work/page.out"; }

unset QT_QPA_PLATFORM
cli_times=() page_times=() run_times=() gaps=()
for r in $(seq 1 "$rounds"); do
  cli_times+=("$(by_cli)")
  [ "$(sql "SELECT COUNT(*) FROM bench_orders")" = "$rows" ] || { echo "corvina-cli did not load every row" >&2; exit 1; }
  page_times+=("$(by_page)")
  [ "$(sql "SELECT COUNT(*) FROM bench_orders")" = "$rows" ] || { echo "the page did not load every row" >&2; cat "$work/page.out" "$work/page.err" "$work/page.log" >&2; exit 1; }
  gaps+=("$(field longest_pump_gap_ms)")
  run_times+=("$(awk -v ms="$(field run_ms)" 'BEGIN {printf "%.3f\n", ms / 1000}')")
  echo "round $r: corvina-cli ${cli_times[-1]} s, convert page ${page_times[-1]} s ($(cat "$work/page.out"))"
done
cv=$(printf '%s\n' "${cli_times[@]}" | median)
pg=$(printf '%s\n' "${page_times[@]}" | median)
run=$(printf '%s\n' "${run_times[@]}" | median)
gap=$(printf '%s\n' "${gaps[@]}" | median)
max_gap=$(printf '%s\n' "${gaps[@]}" | sort -g | tail -1)
# The page's process also starts the virtual display and builds the wizard; its run is the part
# that compares with the command line's whole process.
awk -v cv="$cv" -v pg="$pg" -v run="$run" -v gap="$gap" -v mg="$max_gap" 'BEGIN {
  printf "median corvina-cli %.2f s; convert page: run %.2f s, process %.2f s; ratio run/cli %.3f, process/cli %.3f\n",
    cv, run, pg, run / cv, pg / cv
  printf "longest pump gap: median %.1f ms, max %.1f ms\n", gap, mg }'

stops=() locks=()
for r in $(seq 1 "$rounds"); do
  by_page "stop=$((rows / 2))" >/dev/null
  stops+=("$(field stop_to_end_ms)")
  by_page "lock=1" >/dev/null
  locks+=("$(field stop_to_end_ms)")
done
echo "Stop to end of run: mid-file median $(printf '%s\n' "${stops[@]}" | median) ms," \
  "during a lock wait median $(printf '%s\n' "${locks[@]}" | median) ms"
