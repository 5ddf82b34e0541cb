# The demo's world, to be sourced inside a private network namespace after
# lib/lan.sh, with $bin holding the programs:
#   world_up     a logging unit at 169.254.100.100:502 (the logger's default
#                address) and three units for the finder, two on one network
#                and one on another, neither the default route's
#   world_down   ends them all

world_pids=()

world_up() {
  ip addr add 169.254.100.100/32 dev lo
  "$bin/unitsim" --listen 169.254.100.100 --port 502 --name "KV19 line 3" --rate 8 --tick-period 10 \
    --sources 3 --exit-after 3600 >/dev/null &
  world_pids+=($!)
  lan_unitsim="$bin/unitsim"
  lan_up
  # Units on the plant network and on the bench, none where the default
  # route goes: the finder must search every network to list them.
  lan_unit 1 10.78.0.21 --unit-ip 10.78.0.21 --mac 00:50:C2:4A:10:21 --description "Press 4 hydraulics"
  lan_unit 1 10.78.0.22 --unit-ip 0.0.0.0 --mac 00:50:C2:4A:10:22 --description "Spare unit, DHCP"
  lan_unit 2 10.79.0.23 --unit-ip 10.79.0.23 --mac 00:50:C2:4A:10:23 --baud 9600 --trap-mode 1 \
    --tftp-file "images/packaging-b.bin" \
    --description "Packaging line B, station 12 conveyor controller (north end)"
  # Wait until the logging unit has gathered a few dozen records.
  local available=0
  for _ in $(seq 100); do
    available=$("$bin/tessard-cli" 169.254.100.100 status 2>/dev/null | sed -n 's/^Available records: //p')
    [ "${available:-0}" -ge 40 ] && break
    sleep 0.1
  done
}

world_down() {
  for p in "${world_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${world_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  world_pids=()
  lan_down
}
