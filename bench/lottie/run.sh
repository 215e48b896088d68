#!/usr/bin/env bash
# Optimize Lottie beside plain minifying: editor-style animations (pretty-printed, long fractions,
# names, an unused precomposition, hidden layers, every fourth with an embedded picture shown at a
# quarter of its size) through `quarrix --cli optimize-lottie` with its defaults, beside `jq -c`
# and Python's json re-serialisation over all cores with xargs -P. Minifiers only drop white space,
# so they are the floor of what a user gets without Quarrix: the report gives the time ratio,
# peak memory, total sizes and Quarrix's size as a share of jq's; every output must parse.
#   bash bench/lottie/run.sh [build folder] [file count] [layers per file]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
count=${2:-200}
layers=${3:-40}
quarrix=$(cd "$build" && pwd)/quarrix
for tool in jq python3 hyperfine; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install jq python3 hyperfine)"; exit 1; }
done
cores=$(nproc)
work=$(mktemp -d /tmp/quarrix-bench-lottie-XXXXXX)
trap 'rm -rf "$work/runs"' EXIT
python3 "$here/make_animations.py" "$work/sources" "$count" "$layers"
du -sh "$work/sources"

# Every Quarrix run writes into a fresh folder: outputs never overwrite, so a reused folder would
# only collect numbered copies.
mkdir -p "$work/runs"
fresh() {  # a new folder holding the sources (hard links: file collection passes over symbolic ones)
  local folder; folder=$(mktemp -d "$work/runs/XXXXXX")
  ln "$work"/sources/*.json "$folder/"
  echo "$folder"
}
run_quarrix() { "$quarrix" --cli optimize-lottie "$(fresh)" >/dev/null 2>&1; }
run_jq() { local f; f=$(fresh); ls "$f"/*.json | xargs -P "$cores" -I{} sh -c 'jq -c . "$1" > "$1.min"' _ {}; }
run_python() {
  local f; f=$(fresh)
  ls "$f"/*.json | xargs -P "$cores" -n 8 python3 -c '
import json, sys
for name in sys.argv[1:]:
    with open(name) as source, open(name + ".min", "w") as out:
        json.dump(json.load(source), out, separators=(",", ":"))'
}
export -f fresh run_quarrix run_jq run_python
export quarrix work cores

hyperfine --shell bash --warmup 1 --runs 5 --export-markdown "$work/optimize.md" \
  -n quarrix "run_quarrix" -n "jq -c" "run_jq" -n "python json" "run_python"

# One more run each for memory and sizes.
optimized=$(fresh)
minified=$(fresh)
/usr/bin/time -o "$work/peak" -f "quarrix peak %M KB" "$quarrix" --cli optimize-lottie "$optimized" >/dev/null 2>&1
cat "$work/peak"
/usr/bin/time -f "jq peak %M KB (one file)" jq -c . "$work/sources/anim000.json" >/dev/null
ls "$minified"/*.json | xargs -P "$cores" -I{} sh -c 'jq -c . "$1" > "$1.min"' _ {}
bytes() { cat "$@" | wc -c; }
source_bytes=$(bytes "$work"/sources/*.json)
quarrix_bytes=$(bytes "$optimized"/*-optimized.json)
jq_bytes=$(bytes "$minified"/*.min)
echo "sizes: sources $source_bytes · jq -c $jq_bytes · quarrix $quarrix_bytes bytes"
awk -v q="$quarrix_bytes" -v j="$jq_bytes" -v s="$source_bytes" \
  'BEGIN { printf "quarrix output is %.1f %% of jq -c and %.1f %% of the sources\n", 100 * q / j, 100 * q / s }'
bad=0
for output in "$optimized"/*-optimized.json; do
  jq -e 'has("layers") and has("fr") and has("op") and has("w") and has("h")' "$output" >/dev/null ||
    { echo "not a Lottie animation: $output"; bad=1; }
done
[ "$(ls "$optimized"/*-optimized.json | wc -l)" = "$count" ] || { echo "missing outputs"; bad=1; }
[ "$bad" = 0 ] && echo "every output is a Lottie animation"
echo "results in $work (optimize.md)"
