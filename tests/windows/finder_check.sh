#!/usr/bin/env bash
# The Windows cavrel-cli (under wine) finds and sets units as the Linux one
# does: simulated units of the Linux build on a private network, a list
# compared with the Linux program's byte for byte, and a set the unit then
# reports. The units are on the network of the default route: wine sends a
# broadcast out of that interface whatever interface the send names (Windows
# itself takes the interface from IP_PKTINFO).
#   tests/windows/finder_check.sh LINUX_BIN_DIR WINDOWS_BIN_DIR
# Runs only inside a private network namespace (scripts/private-net).
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 LINUX_BIN_DIR WINDOWS_BIN_DIR" >&2; exit 2; }
[ "${ORVEK_PRIVATE_NET:-}" = 1 ] || { echo "$0: run me under scripts/private-net" >&2; exit 2; }
linux_bin=$1
windows_cli=$2/cavrel-cli.exe
wine=${WINE_LOADER:-/usr/lib/wine/wine64}
export WINEDEBUG=-all

lan_unitsim=$linux_bin/unitsim
source "$(dirname "$0")/../../scripts/lib/lan.sh"
work=$(mktemp -d)
trap 'lan_down; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

"$wine" "$windows_cli" --version > /dev/null  # makes wine's prefix, once

lan_up
lan_unit 0 10.77.0.21 --unit-ip 10.77.0.21 --mac 02:00:5E:00:00:21 --description 'Press 4, "line" 1'
lan_unit 0 10.77.0.22 --mac 02:00:5E:00:00:22 --description $'caf\xe9'
lan_unit 0 10.77.0.23 --unit-ip 10.77.0.23 --mac 02:00:5E:00:00:23

for format in --csv --json; do
  "$linux_bin/cavrel-cli" list $format > "$work/linux$format" || fail "Linux list $format: exit status $?"
  status=0
  timeout 120 "$wine" "$windows_cli" list $format > "$work/windows$format" || status=$?
  [ $status -eq 0 ] || fail "Windows list $format: exit status $status"
  cmp -s "$work/linux$format" "$work/windows$format" ||
    fail "Windows list $format differs: $(diff "$work/linux$format" "$work/windows$format" | head -5)"
done
[ "$(wc -l < "$work/linux--csv")" -eq 4 ] || fail "the list has not a header and three units: $(cat "$work/linux--csv")"

status=0
timeout 120 "$wine" "$windows_cli" set 02-00-5E-00-00-22 --ip 10.78.0.60 --boot-delay 7 > "$work/set" 2> "$work/set.err" ||
  status=$?
[ $status -eq 0 ] || fail "Windows set: exit status $status: $(cat "$work/set.err")"
"$linux_bin/cavrel-cli" list --csv > "$work/after"
grep -q '^02:00:5E:00:00:22,10.78.0.60,.*,7,1,0,café,10.77.0.22,lan0,true$' "$work/after" ||
  fail "the unit does not report the set: $(cat "$work/after")"

[ $failures -eq 0 ] && echo "cavrel-cli.exe lists as the Linux one does, and its set is taken"
exit $((failures > 0))
