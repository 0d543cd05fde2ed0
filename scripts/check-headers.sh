#!/usr/bin/env bash
# Compiles every header of the core on its own, so that each one includes what it uses.
# Usage: check-headers.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
cxx=${CXX:-g++}
flags="-std=c++20 -fsyntax-only -Wall -Wextra -Werror -Isrc $(pkg-config --cflags libmariadb libssh libcurl libpcre2-8 nettle)"
export cxx flags

check() {
  printf '#include "%s"\n' "${1#src/}" | $cxx $flags -x c++ - -o /dev/null 2>&1 | sed "s|^<stdin>|$1|" || true
}
export -f check

# Widget folders (src/ui/<area>/, not their logic/) need Qt's include paths and are built with it.
out=$(find src -name '*.h' ! -path 'src/ui/*' -o -path 'src/ui/*/logic/*.h' | sort |
  xargs -P "$jobs" -I{} bash -c 'check "$1"' _ {})
if [ -n "$out" ]; then
  printf '%s\n' "$out"
  echo "headers: some do not compile on their own"
  exit 1
fi
echo "headers: every core header compiles on its own"
