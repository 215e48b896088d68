#!/usr/bin/env bash
# The tray panel's open time and the activity pill's processor use under a private X server.
# Targets: the panel open under 100 ms; the pill under 0.5 % of one core during a long job.
#   bash bench/app/menubar.sh [build folder] [seconds, default 600 for the ten-minute job]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
seconds=${2:-600}
cmake --build "$build" --target quarrix_menubar_bench >/dev/null
command -v xvfb-run >/dev/null || { echo "needs xvfb-run (apt-get install xvfb)"; exit 1; }
xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bench/quarrix_menubar_bench" "$seconds"
