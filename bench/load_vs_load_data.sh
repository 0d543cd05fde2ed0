#!/usr/bin/env bash
# Compares an import by corvina-cli with the server's own LOAD DATA LOCAL INFILE on the same
# converting file (dates dd/mm/yyyy, amounts with thousands separators, quoted text), into the
# same empty table, in the same run. Prints medians and the ratio corvina / LOAD DATA.
# With bad-every N, corvina also loads a copy of the file in which every Nth row is rejected by
# the server, and its time is compared with the clean file's.
# corvina runs with each number of connections of CORVINA_BENCH_CONNECTIONS (default "1 2 4");
# its peak memory (maximum resident set) is printed with the medians.
#   bench/load_vs_load_data.sh [rows] [rounds] [bad-every]
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
rounds=${2:-3}
bad_every=${3:-0}
cli=${CORVINA_CLI:-build/apps/corvina-cli/corvina-cli}
[ -x "$cli" ] || { echo "build corvina-cli first (cmake --build build)" >&2; exit 1; }
eval "$(bash scripts/services/mariadb.sh start | grep '^export ')"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/orders.csv"
python3 bench/gen_orders.py "$rows" "$data"
echo "file: $rows rows, $(du -h "$data" | cut -f1)"

# shellcheck source=bench/bench_orders.sh
. bench/bench_orders.sh
create_bench_orders
write_bench_session "$work/bench.ldr" "$data" "${CORVINA_BENCH_LOAD_TYPE:-0}"

# load_data: the seconds; the server's CPU seconds go to $work/ld_cpu.
load_data() {
  sql "TRUNCATE TABLE bench_orders"
  local start end cpu
  cpu=$(server_cpu)
  start=$(date +%s.%N)
  sql "LOAD DATA LOCAL INFILE '$data' INTO TABLE bench_orders CHARACTER SET utf8mb4
    FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"' LINES TERMINATED BY '\n' IGNORE 1 LINES
    (id, @od, @sd, customer, city, qty, @up, @am, discount, note)
    SET order_date = STR_TO_DATE(@od, '%d/%m/%Y'), ship_date = STR_TO_DATE(@sd, '%d/%m/%Y'),
        unit_price = REPLACE(@up, ',', ''), amount = REPLACE(@am, ',', '')"
  end=$(date +%s.%N)
  awk -v a="$cpu" -v b="$(server_cpu)" 'BEGIN {printf "%.2f\n", b - a}' >"$work/ld_cpu"
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f\n", b - a}'
}

# The server's CPU seconds so far (user+system), to tell what each side of a load costs: with the
# cores all busy, a load cannot end before the CPU it needs spread over every core.
server_pid=$(cat "${CORVINA_SERVICES_DIR:-${TMPDIR:-/tmp}/corvina-services}/mariadb/mysqld.pid")
ticks=$(getconf CLK_TCK)
server_cpu() { awk -v t="$ticks" '{printf "%.2f\n", ($14 + $15) / t}' "/proc/$server_pid/stat"; }
connection_counts=${CORVINA_BENCH_CONNECTIONS:-1 2 4}

# corvina [connections]: the seconds; its peak memory in KiB goes to $work/rss, the client's and
# the server's CPU seconds to $work/cpu.
corvina() {
  sql "TRUNCATE TABLE bench_orders"
  local start end cpu
  cpu=$(server_cpu)
  start=$(date +%s.%N)
  MYSQL_PWD="$CORVINA_TEST_DB_PASSWORD" /usr/bin/time -f "%M %U %S" -o "$work/time" "$cli" "session=$work/bench.ldr" \
    "server=$CORVINA_TEST_DB_HOST" "port=$CORVINA_TEST_DB_PORT" "username=$CORVINA_TEST_DB_USER" \
    "database=$CORVINA_TEST_DB_SCHEMA" "connections=${1:-1}" "logfile=$work/bench.log" >/dev/null 2>&1 ||
    [ $? -eq 2 ]  # 2: finished with rejected rows
  end=$(date +%s.%N)
  read -r rss user sys <"$work/time"
  echo "$rss" >"$work/rss"
  awk -v u="$user" -v s="$sys" -v a="$cpu" -v b="$(server_cpu)" 'BEGIN {printf "%.2f %.2f\n", u + s, b - a}' >"$work/cpu"
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f\n", b - a}'
}

checksum() { sql "SELECT COUNT(*), SUM(amount), SUM(unit_price), MIN(order_date), MAX(ship_date), SUM(CRC32(CONCAT_WS('|', customer, note))) FROM bench_orders"; }

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

ld_times=()
ld_cpus=()
declare -A cv_times cv_rss cv_client cv_server
for r in $(seq 1 "$rounds"); do
  ld_times+=("$(load_data)"); ld_sum=$(checksum); ld_cpus+=("$(cat "$work/ld_cpu")")
  line="round $r: LOAD DATA ${ld_times[-1]} s"
  for n in $connection_counts; do
    t=$(corvina "$n"); cv_sum=$(checksum)
    [ "$ld_sum" = "$cv_sum" ] || { echo "tables differ: LOAD DATA [$ld_sum] corvina x$n [$cv_sum]" >&2; tail -20 "$work/bench.log" >&2; exit 1; }
    cv_times[$n]+="$t "; cv_rss[$n]+="$(cat "$work/rss") "
    read -r client server <"$work/cpu"
    cv_client[$n]+="$client "; cv_server[$n]+="$server "
    line+=", corvina x$n $t s"
  done
  echo "$line"
done
ld=$(printf '%s\n' "${ld_times[@]}" | median)
echo "identical tables: $ld_sum"
ld_cpu=$(printf '%s\n' "${ld_cpus[@]}" | median)
echo "median LOAD DATA $ld s (server CPU $ld_cpu s)"
for n in $connection_counts; do
  t=$(printf '%s\n' ${cv_times[$n]} | median)
  rss=$(printf '%s\n' ${cv_rss[$n]} | sort -g | tail -1)
  client=$(printf '%s\n' ${cv_client[$n]} | median)
  server=$(printf '%s\n' ${cv_server[$n]} | median)
  [ "$n" = "$(echo "$connection_counts" | awk '{print $1}')" ] && cv=$t
  awk -v ld="$ld" -v cv="$t" -v rows="$rows" -v n="$n" -v rss="$rss" -v client="$client" -v server="$server" \
    -v cores="$(nproc)" 'BEGIN {
    printf "connections=%d: median corvina %.2f s, ratio corvina/LOAD DATA %.2f (%d rows/s), peak memory %.1f MiB\n",
      n, cv, cv / ld, rows / cv, rss / 1024
    printf "  CPU: client %.2f s + server %.2f s; over %d cores no shorter than %.2f s (ratio %.2f)\n",
      client, server, cores, (client + server) / cores, (client + server) / cores / ld }'
done

if [ "$bad_every" -gt 0 ]; then
  python3 bench/gen_orders.py "$rows" "$data" "$bad_every"
  bad_times=()
  for r in $(seq 1 "$rounds"); do bad_times+=("$(corvina)"); done
  bad=$(printf '%s\n' "${bad_times[@]}" | median)
  loaded=$(sql "SELECT COUNT(*) FROM bench_orders")
  rejected=$(($(wc -l <"${data%.csv}_bad.txt") - 1))
  awk -v bad="$bad" -v cv="$cv" -v loaded="$loaded" -v rejected="$rejected" 'BEGIN {
    printf "file with rejected rows: %d loaded, %d in the bad-record file, median %.2f s, %.2f of the clean file\n",
      loaded, rejected, bad, bad / cv }'
fi
