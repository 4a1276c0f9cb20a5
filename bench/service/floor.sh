#!/usr/bin/env bash
# The lookup tail as a ratio: lzservice (SQLite, one favourite under the password looked
# up) and lzservice_floor (the same HTTP front answering a fixed page through a worker)
# each get the same paced load at the same time from a wrk of their own; the p99 of each
# and the service's over the floor's are printed. On shared cores the absolute figures
# move with the neighbours; the ratio much less, as both see the same moments.
#
#   bench/service/floor.sh [build dir] [seconds] [lookups per second]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
seconds="${2:-30}"
rate="${3:-1000}"
cmake --build "$build" -j2 --target lzservice lzservice_floor >/dev/null

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a program whose first line is "listening on ADDRESS:PORT"; prints the port.
start() {
  local out="$work/$1.out"
  shift
  "$@" >"$out" 2>"$out.err" &
  pids+=("$!")
  for _ in $(seq 100); do grep -q listening "$out" && break; sleep 0.1; done
  sed -n 's/^listening on .*://p' "$out"
}

service_port="$(start service "$build/service/lzservice" --host 127.0.0.1 --port 0 --data "$work/floor.db" \
  --lookup-rate 1e9 --lookup-burst 1e9 --max-connections-per-address 1000)"
floor_port="$(start floor "$build/bench/service/lzservice_floor" --port 0)"
curl -s -o /dev/null "http://127.0.0.1:$service_port/Internet.asp?ss_Title=t&ss_Addr=http%3A%2F%2Fa.example%2F&ss_Check=bench"

mkdir -p "$work/acks"
paced() {
  wrk -t1 -c40 -d"${seconds}s" --timeout 5s --latency -s "$here/mix.lua" "http://127.0.0.1:$1/findSubmit.asp?strcheck=bench" \
    -- "$work/acks" lookup "$rate" 1
}
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
paced "$service_port" >"$work/service.txt" &
service_wrk=$!
paced "$floor_port" >"$work/floor.txt" &
floor_wrk=$!
wait "$service_wrk" "$floor_wrk"
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"

p99() { awk '$1 == "99%" { v = $2; if (v ~ /us$/) { sub(/us$/, "", v); v /= 1000 } else if (v ~ /ms$/) sub(/ms$/, "", v); else if (v ~ /s$/) { sub(/s$/, "", v); v *= 1000 }; print v }' "$1"; }
for side in service floor; do
  echo "== $side: $(grep -E 'Requests/sec' "$work/$side.txt" | tr -s ' ')"
  grep -E "^ +(50|99)%|Non-2xx|Socket errors" "$work/$side.txt" || true
done
awk -v s="$(p99 "$work/service.txt")" -v f="$(p99 "$work/floor.txt")" \
  'BEGIN { printf "p99 service %.2f ms, floor %.2f ms, ratio %.2f\n", s, f, s / f }'
