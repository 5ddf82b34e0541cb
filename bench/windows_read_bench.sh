#!/usr/bin/env bash
# Records per second of a 10,000-record read (`tessard-cli last 10000`, the
# link's UnitCommand loop) from the Linux tessard-cli and from the Windows
# tessard-cli.exe under wine, against one Linux unitsim on loopback; then of
# a 200-record read whose replies come in two sends with Nagle's algorithm on
# (where the reader's immediate acknowledgements matter: wine does not carry
# out the Windows build's request for them, so there each reply waits for the
# delayed acknowledgement).
# Rounds alternate between the two; the median round of each counts.
#   scripts/private-net scripts/with-wine bench/windows_read_bench.sh [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ "${ORVEK_PRIVATE_NET:-}" = 1 ] || { echo "$0: run me under scripts/private-net" >&2; exit 2; }
rounds=${1:-5}
wine=${WINE_LOADER:-/usr/lib/wine/wine64}
export WINEDEBUG=-all
records=10000

source "$(dirname "$0")/../scripts/lib/units.sh"
work=$(mktemp -d)
cleanup() {
  stop_unit_processes
  rm -rf "$work"
}
trap cleanup EXIT

for i in $(seq 1 $records); do
  echo "2,$((i % 250 + 1)),1,$((i * 3)),$((i % 256)) $((i * 7 % 256)),$((i * 13 % 256))"
done > "$work/records.txt"

start_unit() {  # ARGS...; sets `port`
  start_unit_process "$work/unit-${#unit_pids[@]}.out" "$root/build/bin/unitsim" --port 0 --rate 0 \
    --start-ticks 100000 --exit-after 3000 --script "$work/records.txt" "$@" || exit 1
}

# Seconds of one read of `count` records, checked to have read every one.
timed_read() {  # PROGRAM... (the command before its arguments)
  local started ended lines
  started=$(date +%s.%N)
  "$@" --port "$port" 127.0.0.1 last "$count" > "$work/read.csv"
  ended=$(date +%s.%N)
  lines=$(wc -l < "$work/read.csv")
  [ "$lines" -eq $((count + 1)) ] || { echo "read gave $lines lines" >&2; exit 1; }
  echo "$ended - $started" | bc -l
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

"$wine" "$root/build-windows/bin/tessard-cli.exe" --version > /dev/null  # wine's first start, not timed

report() {  # CASE
  local linux windows
  linux=$(median < "$work/linux")
  windows=$(median < "$work/windows")
  printf '%-34s %8.2f s %8.0f records/s %8.2f s %8.0f records/s %6.3f\n' "$1" \
    "$linux" "$(echo "$count / $linux" | bc -l)" "$windows" "$(echo "$count / $windows" | bc -l)" \
    "$(echo "$linux / $windows" | bc -l)"
}

printf '%-34s %29s %29s %6s\n' "read" "Linux tessard-cli" "tessard-cli.exe under wine" "ratio"
for case in "10,000, one send" "200, two sends + Nagle"; do
  if [ "$case" = "10,000, one send" ]; then
    count=$records
    start_unit
  else
    count=200
    start_unit --fault split --split-parts 2 --split-pause-ms 0
  fi
  : > "$work/linux"
  : > "$work/windows"
  for _ in $(seq 1 "$rounds"); do
    timed_read "$root/build/bin/tessard-cli" >> "$work/linux"
    timed_read "$wine" "$root/build-windows/bin/tessard-cli.exe" >> "$work/windows"
  done
  report "$case"
done
