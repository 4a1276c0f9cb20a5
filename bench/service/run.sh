#!/usr/bin/env bash
# Load on one lzservice: wrk with 50 kept-open connections while 200 slow clients
# hold connections of their own (one header byte every two seconds, each from its own
# 127.0.x.y address). Measures lookups, filings into an empty data file and filings
# into one of 300,000 favourites.
#
#   bench/service/run.sh [build dir] [seconds per run] [program]
#
# The program defaults to the build's lzservice; another one (an older build) is run
# with its default options when it has none of the limit options. Lookups are made
# from one address, so the per-address lookup limit and connection limit are raised.
# LZ_BENCH_SLOW=N sets the number of slow clients (0: none); LZ_BENCH_OPTIONS adds
# options of the service (e.g. "--threads 2").
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
seconds="${2:-30}"
program="${3:-$build/service/lzservice}"
[ -n "${3:-}" ] || cmake --build "$build" -j2 --target lzservice >/dev/null
py=/usr/bin/python3
slow_count="${LZ_BENCH_SLOW:-200}"

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

options=()
if "$program" --help | grep -q -- --lookup-rate; then
  # The slow clients are held for the whole run, not cut at the request deadline.
  options=(--lookup-rate 1e9 --lookup-burst 1e9 --max-connections-per-address 100 --request-timeout 3600)
fi
# shellcheck disable=SC2206
options+=(${LZ_BENCH_OPTIONS:-})

# Starts the service on the data file $1; sets $port and $service.
start_service() {
  "$program" --host 127.0.0.1 --port 0 --data "$1" "${options[@]}" >"$work/out" 2>"$work/err" &
  service=$!
  pids+=("$service")
  for _ in $(seq 100); do
    grep -q listening "$work/out" && break
    sleep 0.1
  done
  port="$(sed -n 's/^listening on .*://p' "$work/out")"
  [ -n "$port" ] || { cat "$work/err"; exit 1; }
}

stop_service() {
  kill "$service"
  wait "$service" || true
}

# Runs wrk (50 connections, 2 threads) with the slow clients present.
measure() {
  local label="$1"; shift
  $py "$here/slow_clients.py" "$port" "$slow_count" >"$work/slow" &
  local slow=$!
  pids+=("$slow")
  for _ in $(seq 100); do grep -q holding "$work/slow" && break; sleep 0.1; done
  echo "== $label ($slow_count slow clients)"
  wrk -t2 -c50 -d"${seconds}s" --timeout 5s --latency "$@" | grep -E "Requests/sec|^ +(50|99)%|Non-2xx|Socket errors|requests in"
  kill "$slow"
  wait "$slow" || true
  sed -n 's/^still held/slow clients still held/p' "$work/slow"
}

start_service "$work/lookup.db"
curl -s -o /dev/null "http://127.0.0.1:$port/Internet.asp?ss_Title=t&ss_Addr=http%3A%2F%2Fa.example%2F&ss_Check=bench"
measure "lookups" "http://127.0.0.1:$port/findSubmit.asp?strcheck=bench"
stop_service

start_service "$work/empty.db"
measure "filings, data file empty at start" -s "$here/filing.lua" "http://127.0.0.1:$port/"
stop_service

start_service "$work/full.db"
stop_service
$py "$here/prefill.py" "$work/full.db" 300000
start_service "$work/full.db"
measure "filings, 300,000 favourites at start" -s "$here/filing.lua" "http://127.0.0.1:$port/"
stop_service
