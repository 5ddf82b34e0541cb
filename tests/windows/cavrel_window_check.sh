#!/usr/bin/env bash
# cavrel.exe's dialog under wine on a private network of three simulated
# units of the Linux build: the dialog's test program lists them and sets
# one; the unit then reports the address typed to the Linux cavrel-cli.
# The units are on the network of the default route: wine sends a broadcast
# out of that interface whatever interface the send names.
#   tests/windows/cavrel_window_check.sh LINUX_BIN_DIR WINDOWS_TEST_DIR
# Runs only inside a private network namespace (scripts/private-net), on a
# display (scripts/with-display).
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 LINUX_BIN_DIR WINDOWS_TEST_DIR" >&2; exit 2; }
[ "${ORVEK_PRIVATE_NET:-}" = 1 ] || { echo "$0: run me under scripts/private-net" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "$0: run me on a display (scripts/with-display)" >&2; exit 2; }
# A wine server of another prefix could hold the sockets outside this namespace.
[ -n "${WINEPREFIX:-}" ] || { echo "$0: run me under scripts/with-wine" >&2; exit 2; }
linux_bin=$1
test_program=$2/cavrel_dialog_test.exe
wine=${WINE_LOADER:-/usr/lib/wine/wine64}
export WINEDEBUG=-all

lan_unitsim=$linux_bin/unitsim
source "$(dirname "$0")/../../scripts/lib/lan.sh"
trap 'lan_down' EXIT

lan_up
lan_unit 0 10.77.0.21 --unit-ip 10.77.0.21 --mac 02:00:5E:00:00:21 --description 'Press 4, "line" 1'
lan_unit 0 10.77.0.22 --unit-ip 10.77.0.22 --mac 02:00:5E:00:00:22 --description $'caf\xe9'
lan_unit 0 10.77.0.23 --unit-ip 10.77.0.23 --mac 02:00:5E:00:00:23

timeout 240 "$wine" "$test_program"
"$linux_bin/cavrel-cli" list --csv | grep -q '^02:00:5E:00:00:22,10.78.0.61,' ||
  { echo "FAIL: the unit does not report the address set: $("$linux_bin/cavrel-cli" list --csv)" >&2; exit 1; }
echo "cavrel.exe lists the units, and its set is taken"
