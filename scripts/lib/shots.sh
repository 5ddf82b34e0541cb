# Pictures of the real programs on an X display (a virtual one will do),
# driven with xdotool; to be sourced with $bin set and the world up.
#   shot_logger FILE               tessard connected, the last 12 records read with dates
#   shot_finder BASIC ADVANCED     cavrel with the units listed, in both views

# The programs draw on the X display, whatever platform the caller's
# environment names.
export QT_QPA_PLATFORM=xcb

shot_window() {  # shot_window PID TITLE: prints the window id of PID (any, when empty) titled TITLE
  local w="" by_pid=()
  [ -z "$1" ] || by_pid=(--pid "$1")
  for _ in $(seq 100); do
    w=$(xdotool search --onlyvisible "${by_pid[@]}" --name "$2" 2>/dev/null | head -n 1 || true)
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

# The Windows programs under wine (scripts/with-wine), drawn at `dpi` dots
# per inch: the prefix's display setting, as a user sets it on Windows.
#   shot_wine_dpi DPI
#   shot_logger_wine FILE          tessard.exe as shot_logger
#   shot_finder_wine BASIC ADVANCED
# with $windows_bin holding the Windows programs.
shot_wine_dpi() {
  "$WINE_LOADER" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  "$(dirname "$WINE_LOADER")/wineserver" --wait
}

shot_logger_wine() {
  "$WINE_LOADER" "$windows_bin/tessard.exe" &
  local pid=$! w
  w=$(shot_window "" "Orvek Logger") || { kill "$pid"; return 1; }
  sleep 0.5
  shot_design_click "$w" 701 440 60 17                             # the address box
  xdotool key ctrl+a type "169.254.100.100"
  xdotool key Return
  sleep 1
  shot_design_click "$w" 701 440 280 16                            # DayTime
  shot_design_click "$w" 701 440 210 262                           # How many
  xdotool key ctrl+a type "12"
  shot_design_click "$w" 701 440 190 317 1.5                       # Read last N records
  xdotool mousemove 0 0 sleep 0.5                                  # no tip in the picture
  import -window "$w" "$1"
  kill "$pid"; wait "$pid" 2>/dev/null || true
}

shot_finder_wine() {
  "$WINE_LOADER" "$windows_bin/cavrel.exe" &
  local pid=$! w
  w=$(shot_window "" "Lumaro Cavrel") || { kill "$pid"; return 1; }
  sleep 1
  import -window "$w" "$1"
  shot_design_click "$w" 392 154 282 135 0.5                       # Advanced...
  import -window "$w" "$2"
  kill "$pid"; wait "$pid" 2>/dev/null || true
}
