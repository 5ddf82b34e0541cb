# Private LANs for demos and screenshots, to be sourced by a script that
# already runs inside its own network namespace (scripts/private-net):
#   lan_up                            three bridges: lan0 at 10.77.0.1/16 (the
#                                     default route, like an office Wi-Fi),
#                                     lan1 at 10.78.0.1/16 and lan2 at
#                                     10.79.0.1/16 (a plant network, a bench)
#   lan_unit LAN ADDRESS ARGS...      unitsim --discovery in a namespace of its
#                                     own at ADDRESS on bridge lanLAN
#   lan_down                          ends every unit started here (by PID)
#                                     and removes the bridges
# Nothing can leave the machine: the namespaces hold only what is made here.

lan_pids=()
lan_fds=()
lan_links=0
lan_unitsim=${lan_unitsim:-unitsim}

lan_up() {
  local n
  for n in 0 1 2; do
    ip link del "lan$n" 2>/dev/null || true  # one left by an earlier user of this namespace
    ip link add "lan$n" type bridge
    ip addr add "10.$((77 + n)).0.1/16" dev "lan$n"
    ip link set "lan$n" up
  done
  ip route replace default dev lan0
}

lan_unit() {  # lan_unit LAN ADDRESS [unitsim options...]
  local lan=$1 address=$2; shift 2
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  # The unit's namespace: it says when it exists, waits for its end of the
  # veth pair, sets it up and becomes unitsim.
  unshare -n -- sh -c '
    echo made
    for i in $(seq 100); do ip link show eth0 >/dev/null 2>&1 && break; sleep 0.05; done
    ip link set lo up && ip link set eth0 up && ip addr add "$0/16" dev eth0 && ip route add default dev eth0 &&
    exec "$@"' "$address" "$lan_unitsim" --discovery --no-log-server --exit-after 3600 "$@" >"$fifo" &
  local pid=$!
  lan_pids+=("$pid")
  exec {lan_fd}<"$fifo"
  rm -f "$fifo"
  read -r -t 10 _ <&"$lan_fd"
  ip link add "lu$lan_links" type veth peer name eth0 netns "$pid"
  ip link set "lu$lan_links" master "lan$lan" up
  lan_links=$((lan_links + 1))
  read -r -t 10 _ <&"$lan_fd"  # "unitsim discovery on ..."
  lan_fds+=("$lan_fd")  # kept open: the unit may still write to it
}

lan_down() {
  for p in "${lan_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${lan_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  for fd in "${lan_fds[@]}"; do exec {fd}<&-; done
  lan_pids=() lan_fds=()
  local n
  for n in 0 1 2; do ip link del "lan$n" 2>/dev/null || true; done
}
