#!/usr/bin/env bash
# Upsert of the converting order file over a table that already holds half of its keys (and as
# many other rows), in batches and row by row, against an Append of the same file into an empty
# table. A second unique key on the row-by-row table keeps that load row by row; row by row runs
# on the first rows_single rows only (it is slow) and is compared by rate. The batched upsert runs
# once more with connections=2.
#   bench/upsert_batched.sh [rows] [rounds] [rows_single]
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
rounds=${2:-3}
rows_single=${3:-50000}
cli=${CORVINA_CLI:-build/apps/corvina-cli/corvina-cli}
[ -x "$cli" ] || { echo "build corvina-cli first (cmake --build build)" >&2; exit 1; }
eval "$(bash scripts/services/mariadb.sh start | grep '^export ')"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/gen_orders.py "$rows" "$work/orders.csv"
head -n $((rows_single + 1)) "$work/orders.csv" >"$work/single.csv"

. bench/bench_orders.sh
columns="id INT PRIMARY KEY, order_date DATE, ship_date DATE, customer VARCHAR(80), city VARCHAR(40),
  qty INT, unit_price DECIMAL(12,2), amount DECIMAL(14,2), discount DECIMAL(5,2), note VARCHAR(200)"
# The keys of the second half of the file and as many beyond it.
fill() {
  sql "DROP TABLE IF EXISTS $1; CREATE TABLE $1 ($columns $2) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
    INSERT INTO $1 (id, customer, qty) SELECT seq, 'old', 0 FROM seq_$((rows / 2 + 1))_to_$((rows / 2 + rows));"
}

session() {  # name, file, table, load type (0 append, 3 upsert)
  write_bench_session "$work/$1.ldr" "$2" "$4"
  sed -i "s/^DestTable=.*/DestTable=$3/" "$work/$1.ldr"
  echo "UpdateKey=id" >>"$work/$1.ldr"
}
run() {  # session name [connections]; prints seconds
  local start end
  start=$(date +%s.%N)
  MYSQL_PWD="$CORVINA_TEST_DB_PASSWORD" "$cli" "session=$work/$1.ldr" "server=$CORVINA_TEST_DB_HOST" \
    "port=$CORVINA_TEST_DB_PORT" "username=$CORVINA_TEST_DB_USER" "database=$CORVINA_TEST_DB_SCHEMA" \
    "connections=${2:-1}" "logfile=$work/$1.log" >/dev/null 2>&1 || { tail -5 "$work/$1.log" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f\n", b - a}'
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

session append "$work/orders.csv" bench_append 0
session batched "$work/orders.csv" bench_upsert 3
session single "$work/single.csv" bench_single 3
ap=() bt=() b2=() sg=()
for r in $(seq 1 "$rounds"); do
  sql "DROP TABLE IF EXISTS bench_append; CREATE TABLE bench_append ($columns) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"
  ap+=("$(run append)")
  fill bench_upsert ""
  bt+=("$(run batched)")
  upserted=$(sql "SELECT COUNT(*), SUM(CRC32(CONCAT_WS('|', id, order_date, customer, amount, note))) FROM bench_upsert")
  fill bench_upsert ""
  b2+=("$(run batched 2)")
  [ "$(sql "SELECT COUNT(*), SUM(CRC32(CONCAT_WS('|', id, order_date, customer, amount, note))) FROM bench_upsert")" = "$upserted" ] ||
    { echo "the upsert over 2 connections left another table" >&2; exit 1; }
  fill bench_single ", UNIQUE KEY (id, qty)"
  sg+=("$(run single)")
  echo "round $r: append ${ap[-1]} s, batched upsert ${bt[-1]} s (2 connections ${b2[-1]} s), row-by-row upsert of $rows_single rows ${sg[-1]} s"
done
grep -h "runs in batches\|runs row by row" "$work/batched.log" "$work/single.log" | sed 's/^/log: /'
expected=$((rows / 2 + rows))
got=$(sql "SELECT COUNT(*) FROM bench_upsert")
[ "$got" = "$expected" ] || { echo "upserted table has $got rows, expected $expected" >&2; exit 1; }
[ "$(sql "SELECT COUNT(*) FROM bench_upsert WHERE customer = 'old' AND id <= $rows")" = 0 ] ||
  { echo "rows of the file were not updated" >&2; exit 1; }
a=$(printf '%s\n' "${ap[@]}" | median)
b=$(printf '%s\n' "${bt[@]}" | median)
s=$(printf '%s\n' "${sg[@]}" | median)
b2m=$(printf '%s\n' "${b2[@]}" | median)
awk -v a="$a" -v b="$b" -v s="$s" -v rows="$rows" -v single="$rows_single" 'BEGIN {
  printf "median append %.2f s, batched upsert %.2f s (%d rows/s, %.2f of append), row by row %d rows/s; batched/row by row %.1f\n",
    a, b, rows / b, b / a, single / s, (rows / b) / (single / s) }'
awk -v b2="$b2m" -v b="$b" -v a="$a" -v rows="$rows" 'BEGIN {
  printf "batched upsert over 2 connections %.2f s (%d rows/s, %.2f of one connection, %.2f of append)\n",
    b2, rows / b2, b2 / b, b2 / a }'
sql "DROP TABLE IF EXISTS bench_append; DROP TABLE IF EXISTS bench_upsert; DROP TABLE IF EXISTS bench_single"
