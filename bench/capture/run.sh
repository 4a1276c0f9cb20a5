#!/usr/bin/env bash
# Resident memory of the capture windows on a 3840 × 2160 screen, under a
# fresh Xvfb with openbox: ./bench/capture/run.sh build
set -euo pipefail
build="${1:-build}"
xvfb-run -a -s "-screen 0 3840x2160x24" bash -c '
  openbox --sm-disable >/dev/null 2>&1 &
  sleep 1
  unset WAYLAND_DISPLAY XDG_SESSION_TYPE
  QT_QPA_PLATFORM=xcb "$0/bench/capture/bench_capture"
' "$build"
