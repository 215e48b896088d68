#!/usr/bin/env bash
# The resident program's costs: how long a later start takes to hand a request to the running
# copy (beside a plain process start of notify-send, or /bin/true without it), and the running
# copy's processor time and memory while it sits idle.
#   bash bench/app/launch.sh [build folder] [idle seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
idle=${2:-60}
quarrix=$(cd "$build" && pwd)/quarrix
command -v hyperfine >/dev/null || { echo "needs hyperfine (apt-get install hyperfine)"; exit 1; }
work=$(mktemp -d /tmp/quarrix-bench-launch-XXXXXX)
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen
unset DBUS_SESSION_BUS_ADDRESS
"$quarrix" --background >/dev/null 2>&1 &
first=$!
trap 'kill $first 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/com.velmora.Quarrix.socket" ] && break; sleep 0.1; done

reference=/bin/true
command -v notify-send >/dev/null && reference="notify-send --help"
hyperfine --warmup 3 --runs 30 --export-markdown "$work/handoff.md" \
  -n "hand-over" "$quarrix --toggle-pause" -n "reference start" "$reference >/dev/null"
cat "$work/handoff.md"

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$first/stat"; }
before=$(cpu)
sleep "$idle"
after=$(cpu)
echo "idle for ${idle} s: $(awk -v t=$((after - before)) -v hz="$ticks" 'BEGIN {printf "%.3f", t / hz}') s of processor time"
grep VmRSS "/proc/$first/status"
