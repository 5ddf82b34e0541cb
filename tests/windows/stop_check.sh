#!/usr/bin/env bash
# Ctrl-C ends the Windows tessard-cli (under wine) with exit status 130 while
# it connects and while it watches, as on Linux: the console handler is in
# place for the program's whole life, not only during a read.
#   tests/windows/stop_check.sh LINUX_BIN_DIR WINDOWS_BIN_DIR
# Runs only inside a private network namespace (scripts/private-net): it adds
# a veth pair there, whose far end drops every connection attempt.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 LINUX_BIN_DIR WINDOWS_BIN_DIR" >&2; exit 2; }
[ "${ORVEK_PRIVATE_NET:-}" = 1 ] || { echo "$0: run me under scripts/private-net" >&2; exit 2; }
linux_bin=$1
cli=$2/tessard-cli.exe
wine=${WINE_LOADER:-/usr/lib/wine/wine64}
export WINEDEBUG=-all

source "$(dirname "$0")/../../scripts/lib/units.sh"
work=$(mktemp -d)
cli_pid=""
cleanup() {
  [ -z "$cli_pid" ] || kill "$cli_pid" 2>/dev/null || true
  stop_unit_processes
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Waits, 60 s at most, until CONDITION (a command) holds.
wait_for() {  # WHAT CONDITION...
  local what=$1; shift
  for _ in $(seq 1 600); do
    "$@" && return 0
    sleep 0.1
  done
  fail "$what did not happen within 60 s"
  return 1
}

# Sends Ctrl-C (SIGINT, which wine hands to the console handler) and checks
# the exit status.
stop_and_check() {  # WHAT
  kill -INT "$cli_pid"
  local status=0
  wait "$cli_pid" || status=$?
  cli_pid=""
  [ "$status" -eq 130 ] || fail "$1: exit status $status after Ctrl-C, not 130 ($(cat "$work/err"))"
}

"$wine" "$cli" --version > /dev/null  # makes wine's prefix, once

# Connecting: 10.99.0.2 is behind a veth end with no address, which drops
# the connection attempt; the program waits in connect().
ip link add stopv0 type veth peer name stopv1
ip addr add 10.99.0.1/24 dev stopv0
ip link set stopv0 up
ip link set stopv1 up
ip neigh add 10.99.0.2 lladdr 02:00:00:00:00:09 dev stopv0 nud permanent
"$wine" "$cli" 10.99.0.2 status > "$work/out" 2> "$work/err" &
cli_pid=$!
connecting() { ss -Htn state syn-sent dst 10.99.0.2 | grep -q .; }
wait_for "a connection attempt to 10.99.0.2" connecting && stop_and_check "connecting"

# Watching: Ctrl-C once the first line is out.
start_unit_process "$work/unit.out" "$linux_bin/unitsim" --listen 127.0.0.1 --port 0 --rate 20 --exit-after 300
"$wine" "$cli" --port "$port" 127.0.0.1 watch 120 > "$work/out" 2> "$work/err" &
cli_pid=$!
watching() { [ -s "$work/out" ]; }
wait_for "a watched line" watching && stop_and_check "watching"

[ $failures -eq 0 ] && echo "Ctrl-C while connecting and watching: 130"
exit $((failures > 0))
