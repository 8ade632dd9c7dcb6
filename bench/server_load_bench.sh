#!/bin/bash
# The server under real sockets, beside the peer framework in the same run: kovrat-server pinned to one core
# (one match thread), ROOMS rooms of PER_TEAM a side whose players run in CLIENT_PROCS processes of
# kovrat_load_clients on other cores, each sending one input per tick and reading every snapshot. Once every
# room plays, the server's utime+stime (/proc/PID/stat) over WINDOW s gives its rooms per core. Then the peer
# bench (../shared/peer-bench/colyseus, its run_cpu.sh, with node) runs the same rooms the same way, and both
# figures are printed with their ratio beside the target (3x). Every step has a deadline; it stops by itself.
#
# Usage: server_load_bench.sh BENCH_TREE PEER_FOLDER [ROOMS] [PER_TEAM]
#   BENCH_TREE: the release tree (build/bench); PEER_FOLDER: the peer bench with its node_modules installed
#   (npm install --legacy-peer-deps in a copy of it). SERVER_CORE, CLIENT_CORES, CLIENT_PROCS, WINDOW as run_cpu.sh.
set -u
TREE=$(realpath "$1"); PEER=$(realpath "$2"); ROOMS=${3:-100}; PER=${4:-3}
SERVER_CORE=${SERVER_CORE:-14}; CLIENT_CORES=${CLIENT_CORES:-0-12}; WINDOW=${WINDOW:-30}
CLIENT_PROCS=${CLIENT_PROCS:-10}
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
kill $SPID 2>/dev/null
wait $SPID 2>/dev/null
ours=$(awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$hz" -v r="$ROOMS" \
  'BEGIN { cpu = (c1 - c0) / hz; wall = t1 - t0; printf "%.1f %.3f", r * wall / cpu, cpu / wall }')
echo "kovrat: rooms=$ROOMS per_team=$PER rooms_per_core=${ours% *} server_core_util=${ours#* } client_errors=$errors load=$(uptime | sed 's/.*load average: //')"

peer_json=$(SERVER_CORE=$SERVER_CORE CLIENT_CORES=$CLIENT_CORES CLIENT_PROCS=$CLIENT_PROCS WINDOW=$WINDOW \
  timeout $((WINDOW + 200)) "$PEER/run_cpu.sh" "$ROOMS" "$PER" 1 "$OUT" 2650 | tail -1)
peer=$(echo "$peer_json" | sed -n 's/.*"rooms_per_core":\([0-9.]*\).*/\1/p')
echo "peer:   $peer_json"
[ -z "$peer" ] && { echo "the peer bench gave no figure"; exit 1; }
awk -v a="${ours% *}" -v b="$peer" 'BEGIN { printf "rooms_per_core kovrat=%.1f peer=%.1f ratio=%.2f target_ratio=3\n", a, b, a / b }'
