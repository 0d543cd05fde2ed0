#!/usr/bin/env bash
# Import of a generated file as it is, gzip-compressed, and piped through standard input
# (zcat | session with SourceFile=-), into the same empty table in the same run. Prints the
# medians, the ratios against the plain file, and the peak resident memory of each way.
#   bench/compressed_import.sh [rows] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
rounds=${2:-3}
cli=${CORVINA_CLI:-build/apps/corvina-cli/corvina-cli}
[ -x "$cli" ] || { echo "build corvina-cli first (cmake --build build)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }
eval "$(bash scripts/services/mariadb.sh start | grep '^export ')"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/orders.csv"
python3 bench/gen_orders.py "$rows" "$data"
gzip -k "$data"
echo "file: $rows rows, $(du -h "$data" | cut -f1), gzip $(du -h "$data.gz" | cut -f1)"

# shellcheck source=bench/bench_orders.sh
. bench/bench_orders.sh
create_bench_orders
write_bench_session "$work/plain.ldr" "$data"
write_bench_session "$work/gz.ldr" "$data.gz"
write_bench_session "$work/stdin.ldr" -

# One run: prints "seconds peak-RSS-KiB"; the input of the stdin way comes from zcat.
run() {
  sql "TRUNCATE TABLE bench_orders"
  local input=/dev/null start end
  start=$(date +%s.%N)
  if [ "$1" = stdin ]; then
    zcat "$data.gz" | MYSQL_PWD="$CORVINA_TEST_DB_PASSWORD" /usr/bin/time -v -o "$work/time.txt" "$cli" \
      "session=$work/$1.ldr" "server=$CORVINA_TEST_DB_HOST" "port=$CORVINA_TEST_DB_PORT" \
      "username=$CORVINA_TEST_DB_USER" "database=$CORVINA_TEST_DB_SCHEMA" "logfile=$work/bench.log" >/dev/null 2>&1
  else
    MYSQL_PWD="$CORVINA_TEST_DB_PASSWORD" /usr/bin/time -v -o "$work/time.txt" "$cli" <"$input" \
      "session=$work/$1.ldr" "server=$CORVINA_TEST_DB_HOST" "port=$CORVINA_TEST_DB_PORT" \
      "username=$CORVINA_TEST_DB_USER" "database=$CORVINA_TEST_DB_SCHEMA" "logfile=$work/bench.log" >/dev/null 2>&1
  fi
  end=$(date +%s.%N)
  [ "$(sql "SELECT COUNT(*) FROM bench_orders")" = "$rows" ] || { echo "$1: not every row loaded" >&2; exit 1; }
  awk -v a="$start" -v b="$end" -v rss="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")" \
    'BEGIN {printf "%.3f %d\n", b - a, rss}'
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

declare -A times rss
for r in $(seq 1 "$rounds"); do
  line="round $r:"
  for way in plain gz stdin; do
    read -r t m < <(run "$way")
    times[$way]+="$t "
    rss[$way]=$(( ${rss[$way]:-0} > m ? ${rss[$way]:-0} : m ))
    line+=" $way $t s"
  done
  echo "$line"
done
p=$(tr ' ' '\n' <<<"${times[plain]}" | grep . | median)
for way in plain gz stdin; do
  m=$(tr ' ' '\n' <<<"${times[$way]}" | grep . | median)
  awk -v way="$way" -v m="$m" -v p="$p" -v rss="${rss[$way]}" 'BEGIN {
    printf "%-6s median %.2f s, ratio to plain %.2f, peak RSS %d KiB\n", way, m, m / p, rss }'
done
