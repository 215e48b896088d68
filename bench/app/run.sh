#!/usr/bin/env bash
# The application's job queue beside the command line: 5,000 small PNGs through `rotate`, once
# as a request handed to the headless application state (collection on its pool, the engine on
# its job thread, every progress report applied on the main thread) and once with
# `quarrix --cli rotate` on the same folder. Target: the queue within 5 % of the command line.
# Then one queue run with a 1 ms probe timer on the main thread, which reports the longest gaps
# while progress pours in. Target: under 30 ms at the 99th percentile.
#   bash bench/app/run.sh [build folder] [number of pictures]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
count=${2:-5000}
command -v hyperfine >/dev/null || { echo "needs hyperfine (apt-get install hyperfine)"; exit 1; }
command -v vips >/dev/null || { echo "needs vips (apt-get install libvips-tools)"; exit 1; }
cmake --build "$build" --target quarrix quarrix_app_bench >/dev/null
quarrix=$build/quarrix
bench=$build/bench/quarrix_app_bench
work=$(mktemp -d /tmp/quarrix-bench-app-XXXXXX)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/pictures"
vips gaussnoise "$work/noise.v" 48 32
vips cast "$work/noise.v" "$work/seed.png" uchar
for i in $(seq 1 "$count"); do cp "$work/seed.png" "$work/pictures/picture $i.png"; done
echo "$(find "$work/pictures" -type f | wc -l) pictures of 48×32"

hyperfine --warmup 1 --runs 5 --export-markdown "$work/queue.md" \
  --prepare "rm -rf '$work/out' && mkdir '$work/out'" \
  -n "queue" "$bench rotate '$work/pictures' '$work/out'" \
  -n "quarrix --cli rotate" "$quarrix --cli rotate '$work/pictures' --out '$work/out' >/dev/null 2>&1"
cat "$work/queue.md"

rm -rf "$work/out" && mkdir "$work/out"
"$bench" rotate "$work/pictures" "$work/out" --stalls
