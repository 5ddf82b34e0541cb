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

# The windows grow as a whole to fit their fonts, so their controls are found
# where the design puts them, scaled by the window's size against the design's.
shot_design_click() {  # shot_design_click WINDOW DESIGN_W DESIGN_H X Y [pause]
  local size w h
  size=$(xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
  read -r w h <<<"$size"
  shot_click "$1" $(($4 * w / $2)) $(($5 * h / $3)) "${6:-0.3}"
}

shot_logger() {
  "$bin/tessard" &
  local pid=$! w
  w=$(shot_window "$pid" "Orvek Logger") || { kill "$pid"; return 1; }
  sleep 0.5
  # Design pixels: the window is 701 x 440.
  shot_design_click "$w" 701 440 150 17 1                          # connect
  shot_design_click "$w" 701 440 280 16                            # DayTime
  shot_design_click "$w" 701 440 215 262                           # How many
  xdotool key ctrl+a type "12"
  shot_design_click "$w" 701 440 190 317 1.5                       # Read last N records
  import -window "$w" "$1"
  kill "$pid"; wait "$pid" 2>/dev/null || true
}

shot_finder() {
  "$bin/cavrel" &
  local pid=$! w
  w=$(shot_window "$pid" "Lumaro Cavrel") || { kill "$pid"; return 1; }
  sleep 1
  import -window "$w" "$1"
  # Dialog units: 392 wide, 154 high in the basic view.
  shot_design_click "$w" 392 154 282 135 0.5                       # Advanced...
  import -window "$w" "$2"
  kill "$pid"; wait "$pid" 2>/dev/null || true
}
