#!/usr/bin/env bash
# A private OpenSSH server for the tunnel tests: 127.0.0.1 only, a port of its own, its own host
# key and configuration, and a test user that logs in with a password or with a key and may open
# direct-tcpip channels (so the test MariaDB on 127.0.0.1 is reachable through it).
#   sshd.sh start   start it (no-op when it already runs) and print the settings
#   sshd.sh stop    stop it, remove its files and the test user it created
#   sshd.sh env     print "export ..." lines with the connection settings
# Needs root: it creates a system user and sshd must run as root to check passwords.
set -euo pipefail

base="${CORVINA_SERVICES_DIR:-${TMPDIR:-/tmp}/corvina-services}"
dir="$base/sshd"
envfile="$dir/env"
user=corvina_ssh
password="${CORVINA_TEST_SSH_PASSWORD:-corvina-ssh-pw}"

find_bin() {
  for b in "$@"; do
    if command -v "$b" >/dev/null 2>&1; then command -v "$b"; return 0; fi
    if [ -x "/usr/sbin/$b" ]; then echo "/usr/sbin/$b"; return 0; fi
  done
  return 1
}

port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Process ids whose parent is $1, read from /proc (procps may be missing in a container).
children_of() {
  local stat line fields
  for stat in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$stat" || continue
    read -r -a fields <<<"${line##*) }"  # state, parent, ...
    if [ "${fields[1]}" = "$1" ]; then
      line=${stat#/proc/}
      echo "${line%/stat}"
    fi
  done
}

running() {
  [ -f "$dir/sshd.pid" ] && kill -0 "$(cat "$dir/sshd.pid")" 2>/dev/null
}

start() {
  if running && [ -f "$envfile" ]; then cat "$envfile"; return 0; fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "sshd.sh: must run as root (it creates the test user $user)" >&2
    exit 1
  fi
  local daemon keygen port
  # sshd insists on an absolute path when it re-executes itself.
  daemon=$(find_bin sshd) || { echo "sshd.sh: openssh-server is not installed (run scripts/install-deps.sh)" >&2; exit 1; }
  keygen=$(find_bin ssh-keygen) || { echo "sshd.sh: ssh-keygen not found (openssh-client)" >&2; exit 1; }
  rm -rf "$dir"
  mkdir -p "$dir/authorized_keys"
  chmod 700 "$dir"
  port=${CORVINA_TEST_SSH_PORT:-32222}
  while ! port_free "$port"; do port=$((port + 1)); done

  if ! id "$user" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /bin/sh "$user"
    touch "$dir/created-user"
  fi
  echo "$user:$password" | chpasswd

  "$keygen" -q -t ed25519 -N '' -C corvina-test-host -f "$dir/ssh_host_ed25519_key"
  "$keygen" -q -t ed25519 -N '' -C corvina-test-client -f "$dir/client_ed25519"
  cp "$dir/client_ed25519.pub" "$dir/authorized_keys/$user"
  chmod 755 "$dir" "$dir/authorized_keys"
  chmod 644 "$dir/authorized_keys/$user"
  chmod 600 "$dir/client_ed25519"

  cat >"$dir/sshd_config" <<CONF
Port $port
ListenAddress 127.0.0.1
HostKey $dir/ssh_host_ed25519_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys/%u
UsePAM no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin no
AllowUsers $user
AllowTcpForwarding yes
PermitOpen any
GatewayPorts no
X11Forwarding no
StrictModes no
PrintMotd no
MaxStartups 50:30:100
MaxSessions 50
LogLevel VERBOSE
CONF

  mkdir -p /run/sshd
  chmod 755 /run/sshd
  "$daemon" -t -f "$dir/sshd_config" || { echo "sshd.sh: configuration rejected" >&2; exit 1; }
  "$daemon" -f "$dir/sshd_config" -E "$dir/sshd.log"

  for _ in $(seq 1 60); do
    if running && ! port_free "$port"; then break; fi
    sleep 0.25
  done
  running && ! port_free "$port" || { echo "sshd.sh: server did not start" >&2; cat "$dir/sshd.log" >&2; exit 1; }

  cat >"$envfile" <<ENV
export CORVINA_TEST_SSH_HOST=127.0.0.1
export CORVINA_TEST_SSH_PORT=$port
export CORVINA_TEST_SSH_USER=$user
export CORVINA_TEST_SSH_PASSWORD=$password
export CORVINA_TEST_SSH_KEY_FILE=$dir/client_ed25519
ENV
  chmod 600 "$envfile"
  cat "$envfile"
}

stop() {
  if running; then
    local pid
    pid=$(cat "$dir/sshd.pid")
    # Connections still open have their own sshd processes, children of the listener.
    for child in $(children_of "$pid"); do kill "$child" 2>/dev/null || true; done
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  if [ -f "$dir/created-user" ] && id "$user" >/dev/null 2>&1; then
    for _ in $(seq 1 20); do userdel "$user" 2>/dev/null && break; sleep 0.25; done
  fi
  rm -rf "$dir"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  env) if running && [ -f "$envfile" ]; then cat "$envfile"; else echo "sshd.sh: not running" >&2; exit 1; fi ;;
  *) echo "usage: $0 start|stop|env" >&2; exit 2 ;;
esac
