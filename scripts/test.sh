#!/usr/bin/env bash
# Everything the tests need, from a fresh Debian 12 machine: packages, build, local servers,
# all tests, the unit tests again under AddressSanitizer/UBSan, and bounded fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${CORVINA_JOBS:-$(nproc)}
fuzz_seconds=${CORVINA_FUZZ_SECONDS:-30}

bash scripts/install-deps.sh
# The compiler cache keys on paths inside the checkout only, so every clone shares it.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

echo "== layering and headers"
bash scripts/check-layering.sh
bash scripts/check-headers.sh "$jobs"

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVINA_WERROR=ON -DCORVINA_GUI=ON
cmake --build build -j "$jobs"

started=()
stop_services() {
  for s in "${started[@]}"; do bash "scripts/services/$s.sh" stop >/dev/null 2>&1 || true; done
}
trap stop_services EXIT

echo "== services"
for script in scripts/services/*.sh; do
  name=$(basename "$script" .sh)
  out=$(bash "$script" start)
  started+=("$name")
  eval "$(printf '%s\n' "$out" | grep '^export ')"
  echo "started $name"
done

echo "== tests"
# Tests of a service that is missing fail here instead of being skipped as on a developer's machine.
export CI="${CI:-true}"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 600)

echo "== screenshots"
bash scripts/screenshots.sh build/screenshots

echo "== sanitizer build (clang, AddressSanitizer + UBSan, fuzz targets)"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCORVINA_WERROR=ON -DCORVINA_SANITIZE=ON -DCORVINA_FUZZ=ON -DCORVINA_BENCH=OFF -DCORVINA_GUI=ON
cmake --build build-san -j "$jobs"

echo "== unit tests under sanitizers (non-UTC time zone)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-san && TZ=America/Sao_Paulo ctest -L unit --output-on-failure -j "$jobs" --timeout 900)

echo "== widget tests under sanitizers (comma-decimal locale)"
(cd build-san && LC_ALL=$(locale -a | grep -i -m1 '^de_DE.utf' || echo C.UTF-8) ctest -L ui -LE 'db|ssh' \
  --output-on-failure -j "$jobs" --timeout 900)

echo "== fuzz runs (${fuzz_seconds}s each)"
for fuzzer in build-san/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus="$root/build-san/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  echo "-- $name"
  "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$corpus" "${seeds[@]}" 2>&1 | tail -n 5
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "fuzzer $name failed"; exit 1; }
done

echo "== all tests passed"
