#!/usr/bin/env bash
# Local HTTP and HTTPS servers for URL-source tests, on 127.0.0.1 with ports of their own.
# The HTTPS server uses a test certificate for 127.0.0.1/localhost signed by a test CA.
#   http.sh start|stop|env
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
base="${CORVINA_SERVICES_DIR:-${TMPDIR:-/tmp}/corvina-services}"
dir="$base/http"
envfile="$dir/env"

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
alive() { [ -f "$dir/$1.pid" ] && kill -0 "$(cat "$dir/$1.pid")" 2>/dev/null; }

next_port() {
  local p=$1
  while ! port_free "$p"; do p=$((p + 1)); done
  echo "$p"
}

wait_port() {
  for _ in $(seq 1 50); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0; sleep 0.1; done
  echo "http.sh: server on port $1 did not start" >&2
  return 1
}

make_certs() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Corvina Test CA" \
    -keyout "$dir/ca.key" -out "$dir/ca.pem" >/dev/null 2>&1
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
    -keyout "$dir/server.key" -out "$dir/server.csr" >/dev/null 2>&1
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n' >"$dir/ext.cnf"
  openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
    -days 30 -extfile "$dir/ext.cnf" -out "$dir/server.pem" >/dev/null 2>&1
}

start() {
  if alive http && alive https && [ -f "$envfile" ]; then cat "$envfile"; return 0; fi
  stop
  mkdir -p "$dir/root"
  make_certs
  local http_port https_port
  http_port=$(next_port "${CORVINA_TEST_HTTP_PORT:-38080}")
  python3 "$here/http_server.py" --port "$http_port" --root "$dir/root" >"$dir/http.log" 2>&1 &
  echo $! >"$dir/http.pid"
  wait_port "$http_port"
  https_port=$(next_port $((http_port + 1)))
  python3 "$here/http_server.py" --port "$https_port" --root "$dir/root" \
    --cert "$dir/server.pem" --key "$dir/server.key" >"$dir/https.log" 2>&1 &
  echo $! >"$dir/https.pid"
  wait_port "$https_port"
  cat >"$envfile" <<ENV
export CORVINA_TEST_HTTP_URL=http://127.0.0.1:$http_port
export CORVINA_TEST_HTTPS_URL=https://127.0.0.1:$https_port
export CORVINA_TEST_HTTPS_CA=$dir/ca.pem
export CORVINA_TEST_HTTP_ROOT=$dir/root
ENV
  cat "$envfile"
}

stop() {
  for s in http https; do
    if alive "$s"; then kill "$(cat "$dir/$s.pid")" 2>/dev/null || true; fi
  done
  rm -rf "$dir"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  env) if alive http && [ -f "$envfile" ]; then cat "$envfile"; else echo "http.sh: not running" >&2; exit 1; fi ;;
  *) echo "usage: $0 start|stop|env" >&2; exit 2 ;;
esac
