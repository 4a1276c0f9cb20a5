#!/usr/bin/env bash
# The service on its three set-ups under wrk: one instance on SQLite, one instance on
# PostgreSQL, two instances on one PostgreSQL database behind HAProxy. For each:
#   - a mix of nine lookups to one filing, 50 kept-open connections, as fast as it goes;
#   - a fixed rate of 1,000 requests per second (900 lookups and 100 filings, two paced
#     wrk processes), with the lookups' own p99;
#   - rising fixed rates, to the highest one held with p99 under 100 ms, no errors and
#     at least 95 % of the rate reached.
# After every run each acknowledged filing is looked for in the database.
#
#   bench/service/scale.sh [build dir] [seconds of a full run] [seconds of a paced step]
#
# PostgreSQL runs as a private cluster in a temporary folder (Unix socket only; as root
# under the user postgres). HAProxy comes from Debian's haproxy package:
# apt-get install haproxy. LZ_BENCH_SETUPS="sqlite pg pg2" picks set-ups;
# LZ_BENCH_OPTIONS adds options of the service;
# LZ_BENCH_KILL=1 adds a run that kills one of the two instances mid-load.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
seconds="${2:-30}"
step_seconds="${3:-15}"
program="$build/service/lzservice"
cmake --build "$build" -j2 --target lzservice >/dev/null
setups="${LZ_BENCH_SETUPS:-sqlite pg pg2}"
py=/usr/bin/python3
command -v haproxy >/dev/null || { echo "haproxy is missing: apt-get install haproxy" >&2; exit 1; }

work="$(mktemp -d)"
chmod 711 "$work"
pids=()
pgdata=""
as_pg=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "$pgdata" ]; then
    (cd "$work/pg" && "${as_pg[@]}" "$pgbin/pg_ctl" -D "$pgdata" -m fast -w stop >/dev/null 2>&1) || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# --- PostgreSQL: a private cluster, durable as a real one (fsync and synchronous commits on).
pgbin="$(pg_config --bindir 2>/dev/null || true)"
[ -x "$pgbin/initdb" ] || pgbin="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)"
mkdir "$work/pg"
if [ "$(id -u)" -eq 0 ]; then
  chown postgres: "$work/pg"
  as_pg=(runuser -u postgres --)
fi
(cd "$work/pg" && "${as_pg[@]}" "$pgbin/initdb" -D "$work/pg/data" -U lzservice -A trust -E UTF8 --locale=C >/dev/null)
cat >>"$work/pg/data/postgresql.conf" <<EOF
listen_addresses = ''
unix_socket_directories = '$work/pg'
max_connections = 100
EOF
(cd "$work/pg" && "${as_pg[@]}" "$pgbin/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w start >/dev/null)
pgdata="$work/pg/data"
pg_uri() { echo "postgresql:///$1?host=$work/pg&user=lzservice"; }
psql_at() { psql "$(pg_uri "$1")" -qAtX -c "$2"; }

# The service's per-address limits are lifted: wrk, and HAProxy, are one address.
options=(--lookup-rate 1e9 --lookup-burst 1e9 --max-connections-per-address 1000 --request-timeout 3600)
# LZ_BENCH_OPTIONS adds options of the service (e.g. "--threads 8 --database-connections 8").
# shellcheck disable=SC2206
options+=(${LZ_BENCH_OPTIONS:-})

# Starts one lzservice with the given options; sets $port.
start_service() {
  local out="$work/out.$RANDOM"
  "$program" --host 127.0.0.1 --port 0 "${options[@]}" "$@" >"$out" 2>"$out.err" &
  pids+=("$!")
  last_pid=$!
  for _ in $(seq 100); do
    grep -q listening "$out" && break
    sleep 0.1
  done
  port="$(sed -n 's/^listening on .*://p' "$out")"
  [ -n "$port" ] || { cat "$out.err"; exit 1; }
}

stop_all_services() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
}

# HAProxy in front of the ports given; sets $port. It replaces whatever
# X-Forwarded-For the client sent with the client's address and routes around an
# instance whose /healthz fails.
start_proxy() {
  local listen
  listen="$($py -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
  {
    echo "global"
    echo "    maxconn 4096"
    echo "defaults"
    echo "    mode http"
    echo "    timeout connect 5s"
    echo "    timeout client 30s"
    echo "    timeout server 30s"
    echo "    retries 3"
    echo "    option redispatch"
    echo "frontend favourites"
    echo "    bind 127.0.0.1:$listen"
    echo "    http-request set-header X-Forwarded-For %[src]"
    echo "    default_backend lzservice"
    echo "backend lzservice"
    echo "    balance roundrobin"
    echo "    option httpchk GET /healthz"
    echo "    http-check expect status 200"
    local n=0
    for p in "$@"; do
      n=$((n + 1))
      echo "    server lz$n 127.0.0.1:$p check inter 1s fall 2 rise 2"
    done
  } >"$work/haproxy.cfg"
  haproxy -db -f "$work/haproxy.cfg" >"$work/haproxy.log" 2>&1 &
  pids+=("$!")
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$listen/healthz" && break
    sleep 0.1
  done
  port="$listen"
}

# Milliseconds from wrk's "1.23ms" / "456.00us" / "1.20s".
to_ms() {
  awk -v v="$1" 'BEGIN {
    n = v + 0
    if (v ~ /us$/) n = n / 1000; else if (v ~ /ms$/) n = n; else if (v ~ /m$/) n = n * 60000; else if (v ~ /s$/) n = n * 1000
    printf "%.2f", n }'
}

# Reads a wrk report: sets rps, p50, p99 (ms) and errors.
read_report() {
  local report="$1"
  rps="$(awk '/Requests\/sec/ {printf "%.0f", $2}' "$report")"
  p50="$(to_ms "$(awk '$1 == "50%" {print $2}' "$report")")"
  p99="$(to_ms "$(awk '$1 == "99%" {print $2}' "$report")")"
  errors="$(awk '/Non-2xx/ {n += $NF} /Socket errors/ {gsub(",", ""); n += $4 + $6 + $8 + $10} END {print n + 0}' "$report")"
}

# Every acknowledged filing of this set-up, looked for in its database.
check_acked() {
  local stored="$work/stored" acked="$work/acked"
  if [ "$1" = sqlite ]; then
    $py -c 'import sqlite3, sys
for (t,) in sqlite3.connect(sys.argv[1]).execute("SELECT title FROM favourites"): print(t)' "$2" | sort -u >"$stored"
  else
    psql_at "$2" "SELECT title FROM favourites" | sort -u >"$stored"
  fi
  cat "$work"/acks/acked-* 2>/dev/null | sort -u >"$acked"
  local missing
  missing="$(comm -23 "$acked" "$stored" | wc -l)"
  echo "acknowledged filings: $(wc -l <"$acked"), missing from the database: $missing"
}

# A full-speed mix: 50 connections, 2 threads.
full_run() {
  local url="$1"; shift
  wrk -t2 -c50 -d"${seconds}s" --timeout 5s --latency "$@" -s "$here/mix.lua" "$url" -- "$work/acks" mix 0 2 >"$work/report"
  read_report "$work/report"
  printf '%-34s %8s %9s %9s %7s\n' "mix, 50 connections, ${seconds} s" "$rps" "$p50" "$p99" "$errors"
}

# A paced run at $2 requests/s for $3 s: lookups and filings from two wrk processes.
# Sets ok=1 when both hold p99 under 100 ms, without errors, at 95 % of the rate.
paced_run() {
  local url="$1" rate="$2" secs="$3"; shift 3
  local lookups=$((rate * 9 / 10)) filings=$((rate / 10))
  wrk -t1 -c40 -d"${secs}s" --timeout 5s --latency "$@" -s "$here/mix.lua" "$url" -- "$work/acks" lookup "$lookups" 1 >"$work/lookups" &
  local lw=$!
  wrk -t1 -c10 -d"${secs}s" --timeout 5s --latency "$@" -s "$here/mix.lua" "$url" -- "$work/acks" filing "$filings" 1 >"$work/filings"
  wait "$lw"
  read_report "$work/lookups"
  local lrps=$rps lp50=$p50 lp99=$p99 lerr=$errors
  read_report "$work/filings"
  local frps=$rps fp99=$p99 ferr=$errors
  local total=$((lrps + frps))
  ok=$(awk -v t="$total" -v r="$rate" -v a="$lp99" -v b="$fp99" -v e="$((lerr + ferr))" \
    'BEGIN { print (t >= 0.95 * r && a < 100 && b < 100 && e == 0) ? 1 : 0 }')
  printf '%-34s %8s %9s %9s %7s   filings p99 %s ms\n' "paced at $rate/s (lookups)" "$total" "$lp50" "$lp99" \
    "$((lerr + ferr))" "$fp99"
}

# Runs the three kinds of run against one set-up.
measure() {
  local name="$1" url="$2" check_kind="$3" check_place="$4"; shift 4
  rm -rf "$work/acks"
  mkdir -p "$work/acks"
  echo
  echo "== $name"
  printf '%-34s %8s %9s %9s %7s\n' "run" "req/s" "p50 ms" "p99 ms" "errors"
  # Ten favourites for the lookups to list.
  for i in $(seq 10); do
    curl -s -o /dev/null "$@" "$url/Internet.asp?ss_Title=seed$i&ss_Addr=http%3A%2F%2Fseed.example%2F$i&ss_Check=bench"
  done
  local headers=()
  [ $# -eq 0 ] || headers=(-H "$2")
  full_run "$url" "${headers[@]}"
  paced_run "$url" 1000 "$seconds" "${headers[@]}"
  local at1000=$ok best=0
  # Rising rates from below 1,000 up; the 30 s run above stands for 1,000.
  for rate in 250 500 1000 2000 3000 4000 6000 8000 10000 12000; do
    if [ "$rate" = 1000 ]; then
      ok=$at1000
    else
      paced_run "$url" "$rate" "$step_seconds" "${headers[@]}"
    fi
    [ "$ok" = 1 ] || break
    best=$rate
  done
  echo "highest rate held (p99 < 100 ms, no errors, 95 % of the rate): ${best}/s"
  check_acked "$check_kind" "$check_place"
}

for setup in $setups; do
  case "$setup" in
  sqlite)
    start_service --data "$work/bench.db"
    measure "one instance, SQLite" "http://127.0.0.1:$port" sqlite "$work/bench.db"
    stop_all_services
    ;;
  pg)
    psql_at postgres "CREATE DATABASE one"
    start_service --database "$(pg_uri one)"
    measure "one instance, PostgreSQL" "http://127.0.0.1:$port" pg one
    stop_all_services
    ;;
  pg2)
    psql_at postgres "CREATE DATABASE two"
    proxy_options=(--trusted-proxy 127.0.0.1 --host-name favourites.example)
    start_service --database "$(pg_uri two)" "${proxy_options[@]}"
    a=$port
    start_service --database "$(pg_uri two)" "${proxy_options[@]}"
    b=$port
    start_proxy "$a" "$b"
    measure "two instances, PostgreSQL, HAProxy" "http://127.0.0.1:$port" pg two -H "Host: favourites.example"
    stop_all_services
    ;;
  esac
done

if [ "${LZ_BENCH_KILL:-0}" = 1 ]; then
  # Two instances behind the proxy; one is killed with SIGKILL a third into a full run.
  psql_at postgres "CREATE DATABASE killed"
  start_service --database "$(pg_uri killed)" --trusted-proxy 127.0.0.1
  a=$port
  victim=$last_pid
  start_service --database "$(pg_uri killed)" --trusted-proxy 127.0.0.1
  b=$port
  start_proxy "$a" "$b"
  rm -rf "$work/acks"
  mkdir -p "$work/acks"
  echo
  echo "== two instances behind HAProxy, one killed with SIGKILL after $((seconds / 3)) s"
  (sleep $((seconds / 3)) && kill -9 "$victim") &
  full_run "http://127.0.0.1:$port"
  check_acked pg killed
  echo "the other instance: /healthz $(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$b/healthz")," \
    "through the proxy: $(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/findSubmit.asp?strcheck=bench")"
  stop_all_services
fi
