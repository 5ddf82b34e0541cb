#!/usr/bin/env bash
# 50,000 records read through the Linux window (offscreen) and through
# tessard.exe's window under wine, each against tessard-cli of its platform,
# in one run:
#   scripts/private-net scripts/with-wine scripts/with-display bench/windows_window_read_bench.sh [records]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ "${ORVEK_PRIVATE_NET:-}" = 1 ] || { echo "$0: run me under scripts/private-net" >&2; exit 2; }
[ -n "${WINEPREFIX:-}" ] || { echo "$0: run me under scripts/with-wine" >&2; exit 2; }
records=${1:-50000}
wine=${WINE_LOADER:-/usr/lib/wine/wine64}
export WINEDEBUG=-all
echo "== the Linux window (Qt, offscreen)"
"$root/build/bench/window_read_bench" "$records"
echo "== the Windows window under wine"
"$wine" "$root/build-windows/bench/win32_window_read_bench.exe" "$records"
