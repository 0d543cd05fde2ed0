#!/usr/bin/env bash
# Peak resident memory of reading a generated 200 MiB and 1 GiB CSV with the text reader: the
# reader holds one block, one record and its row buffers, so both figures should be the same.
# The files are generated in the temporary folder and removed afterwards.
#
#   bench/text_memory.sh [path to corvina_bench_text] [sizes in MiB...]
set -euo pipefail
bench=${1:-}
[ -z "$bench" ] || bench=$(realpath -m "$bench")
cd "$(dirname "$0")/.."
bench=${bench:-build/bench/corvina_bench_text}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(200 1024)
[ -x "$bench" ] || { echo "no benchmark program at $bench (build target corvina_bench_text)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/corvina-text-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT

printf '%-10s %12s %14s %16s\n' "size MiB" "records" "peak RSS KiB" "time -v max KiB"
peaks=()
for size in "${sizes[@]}"; do
  file="$work/data-$size.csv"
  "$bench" --generate "$size" "$file"
  if [ -x /usr/bin/time ]; then
    out=$(/usr/bin/time -v "$bench" --read "$file" 2>"$work/time.txt")
  else
    out=$("$bench" --read "$file")
    : >"$work/time.txt"
  fi
  records=$(sed -n 's/.*records \([0-9]*\).*/\1/p' <<<"$out")
  peak=$(sed -n 's/.*peak_rss_kib \([0-9]*\).*/\1/p' <<<"$out")
  timed=$(sed -n 's/.*Maximum resident set size (kbytes): \([0-9]*\).*/\1/p' "$work/time.txt")
  timed=${timed:--}
  printf '%-10s %12s %14s %16s\n' "$size" "$records" "$peak" "$timed"
  peaks+=("$peak")
  rm -f "$file"
done

# Equal within 10 %: allocator and page-cache noise, not growth with the file.
min=${peaks[0]}; max=${peaks[0]}
for p in "${peaks[@]}"; do
  [ "$p" -lt "$min" ] && min=$p
  [ "$p" -gt "$max" ] && max=$p
done
if [ $((max * 10)) -le $((min * 11)) ]; then
  echo "peak resident memory does not grow with the file ($min..$max KiB)"
else
  echo "peak resident memory grows with the file ($min..$max KiB)" >&2
  exit 1
fi
