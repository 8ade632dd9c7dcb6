#!/bin/bash
# The server under real sockets, beside the peer framework in the same run: kovrat-server pinned to one core
# (one match thread), ROOMS rooms of PER_TEAM a side whose players run in CLIENT_PROCS processes of
# kovrat_load_clients on other cores, each sending one input per tick and reading every snapshot. Once every
# room plays, the server's utime+stime (/proc/PID/stat) over WINDOW s gives its rooms per core. Then the peer
# bench (../shared/peer-bench/colyseus, its run_cpu.sh, with node) runs the same rooms the same way, and both
# figures are printed with their ratio beside the target (3x). Every step has a deadline; it stops by itself.
# A rooms-per-core figure means something only while the server keeps its rooms' rate: each side's ticks and
# snapshots a room-second over the window are printed beside it (ours as the clients read them, the peer's from
# its server's counters), and a side below KEEP (0.95) of 60 ticks or 20 snapshots a room-second gets no figure
# and no ratio, only the line saying so. Choose ROOMS so that both sides keep up (the peer's server saturates
# its core long before ours).
#
# Usage: server_load_bench.sh BENCH_TREE PEER_FOLDER [ROOMS] [PER_TEAM]
#   BENCH_TREE: the release tree (build/bench); PEER_FOLDER: the peer bench with its node_modules installed
#   (npm install --legacy-peer-deps in a copy of it). SERVER_CORE, CLIENT_CORES, CLIENT_PROCS, WINDOW as run_cpu.sh.
set -u
TREE=$(realpath "$1"); PEER=$(realpath "$2"); ROOMS=${3:-100}; PER=${4:-3}
SERVER_CORE=${SERVER_CORE:-14}; CLIENT_CORES=${CLIENT_CORES:-0-12}; WINDOW=${WINDOW:-30}
CLIENT_PROCS=${CLIENT_PROCS:-10}; KEEP=${KEEP:-0.95}
SERVER="$TREE/server/kovrat-server"; CLIENTS="$TREE/bench/kovrat_load_clients"
OUT=$(mktemp -d /tmp/kovrat-load-XXXXXX)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$OUT"' EXIT

taskset -c "$SERVER_CORE" "$SERVER" --port 0 --data "$OUT/data" --match-threads 1 > "$OUT/server.log" 2>&1 &
sleep 0.5; SPID=$(pgrep -f "kovrat-server --port 0 --data $OUT/data" | head -1)
PORT=""
for t in $(seq 1 100); do
  PORT=$(sed -n 's/.*KOVRAT server listening port=\([0-9]*\).*/\1/p' "$OUT/server.log" | head -1)
  [ -n "$PORT" ] && break
  sleep 0.1
done
[ -z "$PORT" ] && { echo "kovrat-server did not start:"; cat "$OUT/server.log"; exit 1; }

per_proc=$(( (ROOMS + CLIENT_PROCS - 1) / CLIENT_PROCS )); left=$ROOMS; procs=0
for i in $(seq 1 "$CLIENT_PROCS"); do
  n=$(( left < per_proc ? left : per_proc )); [ "$n" -le 0 ] && break
  QT_QPA_PLATFORM=offscreen taskset -c "$CLIENT_CORES" "$CLIENTS" "http://127.0.0.1:$PORT" "$n" "$PER" $((WINDOW + 20)) \
    "$OUT/keys$i" > "$OUT/client$i.log" 2> "$OUT/client$i.err" &
  left=$(( left - n )); procs=$((procs + 1))
done
# Every client process says when all its rooms play.
for t in $(seq 1 1500); do
  ready=$(cat "$OUT"/client*.log 2>/dev/null | grep -c '"ready"')
  [ "$ready" -ge "$procs" ] && break
  failed=$(cat "$OUT"/client*.err 2>/dev/null | grep -c 'load_clients:')
  [ "$failed" -gt 0 ] && { echo "clients failed:"; cat "$OUT"/client*.err | sort | uniq -c | head; exit 1; }
  sleep 0.1
done
[ "$ready" -lt "$procs" ] && { echo "not every room plays"; exit 1; }
sleep 3
hz=$(getconf CLK_TCK)
c0=$(awk '{print $14+$15}' /proc/$SPID/stat); t0=$(date +%s.%N)
sleep "$WINDOW"
c1=$(awk '{print $14+$15}' /proc/$SPID/stat); t1=$(date +%s.%N)
errors=$(cat "$OUT"/client*.err 2>/dev/null | grep -c 'load_clients:')
sleep 1.2  # every client's report of the window's end
kill $SPID 2>/dev/null
wait $SPID 2>/dev/null
# Each client process's progress at the window's ends (its last report before each), as rates a room-second.
rates=$(for f in "$OUT"/client*.log; do
  awk -v t0="$t0" -v t1="$t1" -F'[:,}]' '/"at"/ {
      at = $2 + 0; if (at <= t0 * 1000) { a0 = at; s0 = $4; k0 = $6 } if (at <= t1 * 1000) { a1 = at; s1 = $4; k1 = $6 } }
    END { if (a1 > a0) printf "%.6f %.6f\n", (s1 - s0) / ((a1 - a0) / 1000), (k1 - k0) / ((a1 - a0) / 1000); else print "0 0" }' "$f"
done | awk -v r="$ROOMS" '{ s += $1; k += $2 } END { printf "%.2f %.2f", k / r, s / r }')
ticks=${rates% *}; snaps=${rates#* }
ours=$(awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$hz" -v r="$ROOMS" \
  'BEGIN { cpu = (c1 - c0) / hz; wall = t1 - t0; printf "%.1f %.3f", r * wall / cpu, cpu / wall }')
# Whether a side kept its rate: ticks and snapshots a room-second at KEEP of 60 and 20 at least.
keeps() { awk -v t="$1" -v s="$2" -v k="$KEEP" 'BEGIN { exit !(t >= 60 * k && s >= 20 * k) }'; }
load_now=$(uptime | sed 's/.*load average: //')
if keeps "$ticks" "$snaps"; then
  echo "kovrat: rooms=$ROOMS per_team=$PER rooms_per_core=${ours% *} server_core_util=${ours#* } ticks_per_room_s=$ticks snapshots_per_room_s=$snaps client_errors=$errors load=$load_now"
  ours_kept=1
else
  echo "kovrat: rooms=$ROOMS per_team=$PER did not keep its rate (ticks_per_room_s=$ticks of 60, snapshots_per_room_s=$snaps of 20; server_core_util=${ours#* }): no figure client_errors=$errors load=$load_now"
  ours_kept=0
fi

peer_json=$(SERVER_CORE=$SERVER_CORE CLIENT_CORES=$CLIENT_CORES CLIENT_PROCS=$CLIENT_PROCS WINDOW=$WINDOW \
  timeout $((WINDOW + 200)) "$PEER/run_cpu.sh" "$ROOMS" "$PER" 1 "$OUT" 2650 | tail -1)
peer=$(echo "$peer_json" | sed -n 's/.*"rooms_per_core":\([0-9.]*\).*/\1/p')
peer_ticks=$(echo "$peer_json" | sed -n 's/.*"ticks_per_room_s":\([0-9.]*\).*/\1/p')
peer_snaps=$(echo "$peer_json" | sed -n 's/.*"patches_per_room_s":\([0-9.]*\).*/\1/p')
echo "peer:   $peer_json"
[ -z "$peer" ] && { echo "the peer bench gave no figure"; exit 1; }
if keeps "${peer_ticks:-0}" "${peer_snaps:-0}"; then
  echo "peer: rooms=$ROOMS per_team=$PER rooms_per_core=$peer ticks_per_room_s=$peer_ticks patches_per_room_s=$peer_snaps"
  peer_kept=1
else
  echo "peer: rooms=$ROOMS per_team=$PER did not keep its rate (ticks_per_room_s=${peer_ticks:-?} of 60, patches_per_room_s=${peer_snaps:-?} of 20): no figure"
  peer_kept=0
fi
if [ "$ours_kept" = 1 ] && [ "$peer_kept" = 1 ]; then
  awk -v a="${ours% *}" -v b="$peer" 'BEGIN { printf "rooms_per_core kovrat=%.1f peer=%.1f ratio=%.2f target_ratio=3\n", a, b, a / b }'
else
  echo "rooms_per_core: no ratio, a side did not keep its rate at $ROOMS rooms: run with fewer"
fi
