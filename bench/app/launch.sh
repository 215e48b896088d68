#!/usr/bin/env bash
# The resident program's costs: how long a later start takes to hand a request to the running
# copy, over the socket (no session bus) and over a private session bus, beside a plain process
# start of notify-send (or /bin/true without it); and the running copy's processor time and
# memory while it sits idle. Target: a hand-over under 50 ms while the running copy is idle.
#   bash bench/app/launch.sh [build folder] [idle seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
idle=${2:-60}
quarrix=$(cd "$build" && pwd)/quarrix
command -v hyperfine >/dev/null || { echo "needs hyperfine (apt-get install hyperfine)"; exit 1; }
work=$(mktemp -d /tmp/quarrix-bench-launch-XXXXXX)
trap 'rm -rf "$work"' EXIT
reference=/bin/true
command -v notify-send >/dev/null && reference="notify-send --help"
export quarrix work reference idle

# Starts the running copy in $work/$1 (a runtime folder of its own), waits until it answers,
# times later starts that ask it to pause or resume (nothing runs, so nothing changes), and
# leaves the copy running as $first.
measure() {
  mkdir -m 700 "$work/$1"
  export XDG_RUNTIME_DIR="$work/$1" QT_QPA_PLATFORM=offscreen
  "$quarrix" --background >/dev/null 2>&1 &
  first=$!
  # Ready once it listens on the socket or owns its name on the bus.
  for _ in $(seq 300); do
    [ -S "$XDG_RUNTIME_DIR/com.velmora.Quarrix.socket" ] && break
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:com.velmora.Quarrix 2>/dev/null | grep -q "boolean true" && break
    sleep 0.1
  done
  hyperfine -N --warmup 3 --runs 30 --export-markdown "$work/$1.md" \
    -n "hand-over ($1)" "$quarrix --toggle-pause" -n "reference start" "$reference" >/dev/null
  cat "$work/$1.md"
  echo
}
export -f measure

if command -v dbus-run-session >/dev/null; then
  dbus-run-session -- bash -c 'set -euo pipefail; trap "kill \${first:-} 2>/dev/null" EXIT; measure "session bus"'
fi
unset DBUS_SESSION_BUS_ADDRESS
trap 'kill ${first:-} 2>/dev/null; rm -rf "$work"' EXIT
measure socket

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$first/stat"; }
before=$(cpu)
sleep "$idle"
after=$(cpu)
echo "idle for ${idle} s: $(awk -v t=$((after - before)) -v hz="$ticks" 'BEGIN {printf "%.3f", t / hz}') s of processor time"
grep VmRSS "/proc/$first/status"
