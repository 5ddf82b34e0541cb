# Pictures of the real programs on an X display (a virtual one will do),
# driven with xdotool; to be sourced with $bin set and the world up.
#   shot_logger FILE               tessard connected, the last 12 records read with dates
#   shot_finder BASIC ADVANCED     cavrel with the units listed, in both views

# The programs draw on the X display, whatever platform the caller's
# environment names.
export QT_QPA_PLATFORM=xcb

shot_window() {  # shot_window PID TITLE: prints the window id of PID titled TITLE
  local w=""
  for _ in $(seq 100); do
    w=$(xdotool search --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -n 1 || true)
    [ -n "$w" ] && break
    sleep 0.1
  done
  [ -n "$w" ] || { echo "no window \"$2\" appeared" >&2; return 1; }
  echo "$w"
}

shot_click() {  # shot_click WINDOW X Y [pause]
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep "${4:-0.3}"
}

shot_logger() {
  "$bin/tessard" &
  local pid=$! w
  w=$(shot_window "$pid" "Orvek Logger") || { kill "$pid"; return 1; }
  sleep 0.5
  shot_click "$w" 150 17 1          # connect
  shot_click "$w" 280 16            # DayTime
  xdotool mousemove --window "$w" 215 262 click --repeat 3 1 type "12"   # How many
  shot_click "$w" 190 317 1.5       # Read last N records
  import -window "$w" "$1"
  kill "$pid"; wait "$pid" 2>/dev/null || true
}

shot_finder() {
  "$bin/cavrel" &
  local pid=$! w
  w=$(shot_window "$pid" "Lumaro Cavrel") || { kill "$pid"; return 1; }
  sleep 1
  import -window "$w" "$1"
  shot_click "$w" 477 215 0.5       # Advanced...
  import -window "$w" "$2"
  kill "$pid"; wait "$pid" 2>/dev/null || true
}
