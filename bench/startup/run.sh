#!/usr/bin/env bash
# Times the browser's start to its first page's script, side by side with a
# bare QWebEngineView program showing the same page from loopback.
#
#   bench/startup/run.sh [build dir] [runs]
#
# Builds the programs in the build dir first. The page is served on the
# port of the build's service site (LZ_SERVICE_SITE), which must be free.
# The programs run on xcb, on an Xvfb screen of their own (LZ_BENCH_SIZE,
# 1280x800 by default) with a window manager that maximises their windows as
# a desktop does; LZ_BENCH_PLATFORM=offscreen runs them on Qt's offscreen
# platform instead, LZ_BENCH_WM=0 on a bare Xvfb.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
runs="${2:-11}"
build="$(cd "$build" && pwd)"

cmake --build "$build" -j2 --target lzie lz_bare_webview lz_floor_webview >/dev/null
site="$(sed -n 's/^LZ_SERVICE_SITE:STRING=//p' "$build/CMakeCache.txt")"

args=(--browser "$build/app/岚舟浏览器.exe" --store "$build/app/lzdat.dll"
      --bare "$build/bench/startup/lz_bare_webview" --site "${site:-http://127.0.0.1:8035}"
      --runs "$runs" --platform "${LZ_BENCH_PLATFORM:-xcb}" --size "${LZ_BENCH_SIZE:-1280x800}")
# LZ_BENCH_FLOOR=1 runs, for scale, the bare view on a profile kept on disk
# under a line of Chinese text as a third program.
if [[ "${LZ_BENCH_FLOOR:-0}" == 1 ]]; then
  args+=(--floor "$build/bench/startup/lz_floor_webview")
  # LZ_BENCH_FLOOR_FILLED=1: a fourth, the floor program with its view
  # filling the window below the line (as it stands, the view takes half).
  if [[ "${LZ_BENCH_FLOOR_FILLED:-0}" == 1 ]]; then
    args+=(--floor-filled)
  fi
fi
# LZ_BENCH_RECORDS=N runs the browser a second time, on a store of N page
# records.
if [[ "${LZ_BENCH_RECORDS:-0}" != 0 ]]; then
  args+=(--records "$LZ_BENCH_RECORDS")
fi
if [[ "${LZ_BENCH_WM:-1}" == 0 ]]; then
  args+=(--no-window-manager)
fi
# LZ_BENCH_SMAPS=folder keeps each run's mappings of the main process there.
if [[ -n "${LZ_BENCH_SMAPS:-}" ]]; then
  args+=(--keep-smaps "$LZ_BENCH_SMAPS")
fi
if [[ -n "${LZ_BENCH_SUMMARY:-}" ]]; then
  args+=(--summary "$LZ_BENCH_SUMMARY")
fi
exec /usr/bin/python3 "$here/startup_bench.py" "${args[@]}"
