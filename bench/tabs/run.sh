#!/usr/bin/env bash
# Memory of fifteen heavy tabs opened and closed five times, in the browser's
# main window and in a bare QWebEngineView program, one after the other.
#
#   bench/tabs/run.sh [build dir] [tabs] [rounds]
#
# The pages are served on the port of the build's service site, which must be
# free (stop lzservice). QT_QPA_PLATFORM defaults to offscreen.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
tabs="${2:-15}"
rounds="${3:-5}"

cmake --build "$build" -j2 --target bench_tabs >/dev/null
site="$(sed -n 's/^LZ_SERVICE_SITE:STRING=//p' "$build/CMakeCache.txt")"
site="${site:-http://127.0.0.1:8035}"
port="${site##*:}"
case "$site" in http://127.0.0.1:*) ;; *) echo "build with -DLZ_SERVICE_SITE=http://127.0.0.1:<port>" >&2; exit 1 ;; esac

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
flags="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
[[ "$(id -u)" == 0 && "$flags" != *--no-sandbox* ]] && flags="$flags --no-sandbox"
export QTWEBENGINE_CHROMIUM_FLAGS="$flags"

tmp="$(mktemp -d /tmp/lz-tabs.XXXXXX)"
/usr/bin/python3 "$here/tab_pages.py" "$port" > "$tmp/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 50); do grep -q serving "$tmp/server.log" 2>/dev/null && break; sleep 0.1; done

mkdir -p "$tmp/app" "$tmp/bare"
cp "$build/app/lzdat.dll" "$tmp/app/"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
HOME="$tmp/bare" "$build/bench/tabs/bench_tabs" --bare --site "$site" --tabs "$tabs" --rounds "$rounds"
"$build/bench/tabs/bench_tabs" --site "$site" --folder "$tmp/app/" --tabs "$tabs" --rounds "$rounds"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
