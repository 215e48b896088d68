#!/usr/bin/env bash
# The desktop start to its window on screen, beside the least a Qt 6 Widgets program does to show
# a window (bench/app/minimal_window.cpp). Both start under a private X server and session bus,
# interleaved run by run; bench/app/window_start.cpp times each from the start to the map of its
# first window and to the first frame drawn in it (its content on screen), and counts the shared
# objects the process has mapped then. Prints the medians of both times, of user+system CPU time
# up to the first frame and of objects, and Quarrix's ratios to the reference.
# Target: the desktop's first frame within 1.3× the minimal window's.
#   bash bench/app/window_start.sh [build folder] [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
runs=${2:-15}
command -v xvfb-run >/dev/null || { echo "needs xvfb-run (apt-get install xvfb)"; exit 1; }
command -v dbus-run-session >/dev/null || { echo "needs dbus-run-session (apt-get install dbus-daemon)"; exit 1; }
cmake --build "$build" --target quarrix quarrix_minimal_window quarrix_window_start >/dev/null ||
  { echo "could not build the bench (its timer needs libxcb1-dev and libxcb-damage0-dev)"; exit 1; }
work=$(mktemp -d /tmp/quarrix-bench-window-start-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime" "$work/home"

export build runs work
measure() {
  xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  set -euo pipefail
  # A fresh home: no stored window place or settings, the same for every run.
  export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/.config"
  export QT_QPA_PLATFORM=xcb
  timer=$build/bench/quarrix_window_start
  # One warm-up each: the page cache holds both programs afterwards.
  "$timer" 1 "$build/bench/quarrix_minimal_window" >/dev/null
  "$timer" 1 "$build/quarrix" >/dev/null
  for _ in $(seq "$runs"); do
    echo "minimal $("$timer" 1 "$build/bench/quarrix_minimal_window")"
    echo "quarrix $("$timer" 1 "$build/quarrix")"
  done
' >"$work/runs.txt"
}
# Another program may take the display number xvfb-run picked between its look and the server's
# start: try again on a fresh one.
for attempt in 1 2 3; do
  measure && break
  [ "$attempt" = 3 ] && { echo "no X server could be started"; exit 1; }
done

median() {  # program, column
  awk -v p="$1" -v c="$2" '$1 == p { print $c }' "$work/runs.txt" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
printf '%-30s %12s %14s %12s %16s\n' "start to window on screen" "mapped s" "first frame s" "user+sys s" "shared objects"
for program in quarrix minimal; do
  name="quarrix (desktop)"
  [ "$program" = minimal ] && name="minimal Qt 6 Widgets window"
  printf '%-30s %12.3f %14.3f %12.3f %16.0f\n' "$name" "$(median $program 2)" "$(median $program 3)" \
    "$(median $program 4)" "$(median $program 5)"
done
awk -v qm="$(median quarrix 2)" -v mm="$(median minimal 2)" -v qf="$(median quarrix 3)" -v mf="$(median minimal 3)" \
    -v qc="$(median quarrix 4)" -v mc="$(median minimal 4)" 'BEGIN {
  printf "ratio to the minimal window: first frame %.2f× (target ≤ 1.3×), mapped %.2f×, CPU %.2f×\n", qf / mf, qm / mm, qc / mc
  printf "(medians of '"$runs"' interleaved runs)\n" }'
