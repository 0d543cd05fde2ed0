#!/usr/bin/env bash
# Time and peak memory of "corvina-cli sniff=FILE" on a generated file of many gigabytes. The
# proposal reads only its sample (about 1,000 lines or 1 MB from the start), so neither figure
# grows with the file. The file is written in the temporary folder and removed afterwards.
#
#   bench/sniff_large_file.sh [size in GiB, default 10]
set -euo pipefail
cd "$(dirname "$0")/.."
gib=${1:-10}
cli=${CORVINA_CLI:-build/apps/corvina-cli/corvina-cli}
[ -x "$cli" ] || { echo "build corvina-cli first (target corvina-cli)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/corvina-sniff.XXXXXX")
trap 'rm -rf "$work"' EXIT
data="$work/big.csv"
python3 bench/gen_orders.py 200000 "$work/block.csv"
cp "$work/block.csv" "$data"
tail -n +2 "$work/block.csv" > "$work/body.csv"
target=$((gib * 1024 * 1024 * 1024))
while [ "$(stat -c %s "$data")" -lt "$target" ]; do cat "$work/body.csv" >> "$data"; done
echo "file: $(stat -c %s "$data" | awk '{printf "%.2f GiB", $1 / 1073741824}')"
sync
# The first run meets a cold page cache for the file's first blocks; both are shown.
for run in 1 2 3; do
  /usr/bin/time -f "run $run: %e s elapsed, %M KiB peak memory" "$cli" "sniff=$data" > "$work/report.txt"
done
head -8 "$work/report.txt"
