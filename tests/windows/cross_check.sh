#!/usr/bin/env bash
# The Windows programs (under wine) and the Linux ones against each other over
# loopback: every pairing of tessard-cli and unitsim, Linux and Windows, must
# print the same things, byte for byte, for identify, status, a read of 1,000
# records, find, and a read whose replies come split; with --date each writes
# its platform's form of the user's locale.
#   tests/windows/cross_check.sh LINUX_BIN_DIR WINDOWS_BIN_DIR
# Runs only inside a private network namespace (scripts/private-net).
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 LINUX_BIN_DIR WINDOWS_BIN_DIR" >&2; exit 2; }
[ "${ORVEK_PRIVATE_NET:-}" = 1 ] || { echo "$0: run me under scripts/private-net" >&2; exit 2; }
linux_bin=$1
windows_bin=$2
wine=${WINE_LOADER:-/usr/lib/wine/wine64}
export WINEDEBUG=-all

source "$(dirname "$0")/../../scripts/lib/units.sh"
work=$(mktemp -d)
cleanup() {
  stop_unit_processes
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The command line of a program of one platform, linux or windows, in
# `command`.
program() {  # PLATFORM PROGRAM
  if [ "$1" = windows ]; then command=("$wine" "$windows_bin/$2.exe"); else command=("$linux_bin/$2"); fi
}

# Runs a program of one platform, with the variables of `run_env`
# (NAME=VALUE ...) in its environment; a failure is counted, not fatal.
run_env=()
run() {  # PLATFORM PROGRAM ARGS...
  program "$1" "$2"; shift 2
  timeout 120 env "${run_env[@]}" "${command[@]}" "$@" || fail "exit status $? of ${command[*]##*/} $*"
}

# 1,200 records with every field varied; a read takes the newest 1,000.
for i in $(seq 1 1200); do
  echo "2,$((i % 250 + 1)),$((i % 7 + 1)),$((i * 37)),$((i % 256)) $((i * 7 % 256)) $((i * 11 % 256)),$((i * 13 % 256))"
done > "$work/records.txt"

# Starts a unit of PLATFORM with extra ARGS; sets `port`.
start_unit() {  # PLATFORM ARGS...
  local platform=$1; shift
  program "$platform" unitsim
  # The unit's clock starts 1,000 s in, past every record of the script.
  start_unit_process "$work/unit-${#unit_pids[@]}.out" "${command[@]}" --listen 127.0.0.1 --port 0 --rate 0 \
    --exit-after 500 --start-ticks 100000 --script "$work/records.txt" "$@" || exit 1
}

# What a command prints that does not move with the clock.
steady_status() { grep -E '^(Available records|Data length|Buffer size|Log serial|Log TCP):'; }

# The date column of CSV lines, written with every number's leading zeros
# dropped and the seconds left out, so the forms of one moment compare:
# "07.12.2026 06:05:09" and "7.12.2026 6:05:09" are both "7.12.2026 6:5".
date_moments() {
  cut -d, -f4 | sed -E 's/:[0-9]+( [AP]M)?$/\1/; s/(^|[^0-9])0+([0-9])/\1\2/g'
}

# The locales the --date runs use, made where the process can read them.
locales="$work/locales"
mkdir -p "$locales"
for name in de_DE en_US; do
  localedef -c -i "$name" -f UTF-8 "$locales/$name.UTF-8" 2>/dev/null || true
  [ -r "$locales/$name.UTF-8/LC_TIME" ] || { echo "localedef made no $name" >&2; exit 1; }
done

windows_started=$(date +%s)
run windows tessard-cli --version > /dev/null  # makes wine's prefix, once
echo "wine started in $(( $(date +%s) - windows_started )) s"

for unit in linux windows; do
  start_unit "$unit"
  plain=$port
  start_unit "$unit" --fault split --split-parts 3 --split-pause-ms 20
  split=$port
  for cli in linux windows; do
    pair="tessard-cli on $cli, unitsim on $unit"
    out="$work/$cli-$unit"
    run "$cli" tessard-cli --port "$plain" 127.0.0.1 identify > "$out.identify"
    run "$cli" tessard-cli --port "$plain" 127.0.0.1 status > "$out.status-all"
    steady_status < "$out.status-all" > "$out.status" || true
    run "$cli" tessard-cli --port "$plain" 127.0.0.1 last 1000 > "$out.read"
    run "$cli" tessard-cli --port "$plain" 127.0.0.1 find "2000-01-01 00:00:00" > "$out.find-old"
    run "$cli" tessard-cli --port "$plain" 127.0.0.1 find "$(date '+%Y-%m-%d %H:%M:%S')" > "$out.find-new"
    run "$cli" tessard-cli --port "$split" 127.0.0.1 last 200 > "$out.split"
    for locale in de_DE en_US; do
      run_env=("LOCPATH=$locales" "LC_ALL=$locale.UTF-8")
      run "$cli" tessard-cli --date --port "$plain" 127.0.0.1 last 20 > "$out.date-$locale"
      run_env=()
    done
    [ "$(wc -l < "$out.read")" -eq 1001 ] || fail "$pair: read gave $(wc -l < "$out.read") lines, not a header and 1000"
    [ "$(cat "$out.identify")" = UNITSIM ] || fail "$pair: identify gave '$(cat "$out.identify")'"
    [ "$(cat "$out.find-old")" = "Too far back" ] || fail "$pair: find far back gave '$(cat "$out.find-old")'"
    [ "$(cat "$out.find-new")" = "Found 1" ] || fail "$pair: find now gave '$(cat "$out.find-new")'"
    [ "$(grep -c 'Available records: 1200' "$out.status")" -eq 1 ] || fail "$pair: status: $(cat "$out.status")"
    tail -n 200 "$out.read" > "$out.read-200"
    tail -n 200 "$out.split" > "$out.split-200"
  done
done

# Every pairing against Linux with Linux, byte for byte.
reference="$work/linux-linux"
for pair in linux-windows windows-linux windows-windows; do
  for what in identify status read find-old find-new split; do
    cmp -s "$reference.$what" "$work/$pair.$what" || fail "$pair: $what differs from the Linux build's"
  done
done
for pair in linux-linux linux-windows windows-linux windows-windows; do
  cmp -s "$work/$pair.split-200" "$work/$pair.read-200" || fail "$pair: the split replies read differently"
  [ "$(grep -c $'\r' "$work/$pair.read" || true)" -eq 0 ] || fail "$pair: carriage returns in the CSV"
done

# --date: each platform writes the user's short date and long time; the
# Linux form and the Windows form of a record's moment agree.
for unit in linux windows; do
  for locale in de_DE en_US; do
    linux_dates="$work/linux-$unit.date-$locale"
    windows_dates="$work/windows-$unit.date-$locale"
    case $locale in
      de_DE) shape='^[0-9]{1,2}\.[0-9]{1,2}\.[0-9]{4} [0-9]{1,2}:[0-9]{2}:[0-9]{2}$' ;;
      en_US) shape='^[0-9]{1,2}/[0-9]{1,2}/[0-9]{4} [0-9]{1,2}:[0-9]{2}:[0-9]{2} [AP]M$' ;;
    esac
    bad=$(tail -n +2 "$windows_dates" | cut -d, -f4 | grep -cvE "$shape" || true)
    [ "$bad" -eq 0 ] || fail "unit on $unit, $locale: $bad Windows dates not in the locale's form: $(sed -n 2p "$windows_dates")"
    [ "$(wc -l < "$windows_dates")" -eq 21 ] || fail "unit on $unit, $locale: --date read gave $(wc -l < "$windows_dates") lines"
    diff <(tail -n +2 "$linux_dates" | date_moments) <(tail -n +2 "$windows_dates" | date_moments) > /dev/null ||
      fail "unit on $unit, $locale: the Windows dates name other moments than the Linux ones ($(sed -n 2p "$linux_dates" | cut -d, -f4) / $(sed -n 2p "$windows_dates" | cut -d, -f4))"
    diff <(tail -n +2 "$linux_dates" | cut -d, -f1-3,5-) <(tail -n +2 "$windows_dates" | cut -d, -f1-3,5-) > /dev/null ||
      fail "unit on $unit, $locale: the --date lines differ beside the date"
  done
done

if [ $failures -gt 0 ]; then
  echo "$failures cross checks failed" >&2
  exit 1
fi
echo "cross checks passed: every pairing of the Linux and Windows tessard-cli and unitsim"
