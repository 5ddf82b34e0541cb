# Simulated units that a test or benchmark script starts in the background
# and ends with itself. Source it, end the units in the script's EXIT trap:
#   start_unit_process OUTPUT_FILE COMMAND [ARGS...]   sets `port`
#   stop_unit_processes
unit_pids=()

# Starts COMMAND (a unitsim, of either build) with its output in
# OUTPUT_FILE and waits, 60 s at most, for it to say where it listens.
start_unit_process() {
  local out=$1; shift
  "$@" > "$out" 2>&1 &
  unit_pids+=($!)
  port=""
  for _ in $(seq 1 600); do  # wine's first start takes seconds
    port=$(sed -n 's/^unitsim listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out")
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  echo "unitsim did not start: $*" >&2
  cat "$out" >&2
  return 1
}

stop_unit_processes() {
  local pid
  for pid in "${unit_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${unit_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
