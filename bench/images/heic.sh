#!/usr/bin/env bash
# HEIC output: `quarrix --cli convert --format heic --quality 0.9` over two 4096 × 4096 pictures
# and 20 photos of 12 MP (4000 × 3000 JPEG), beside libheif's own `heif-enc -q 90` (x265 at its
# default preset, one file after another, each using every core) and, when given, an earlier
# Quarrix build. Runs are interleaved so the machine's load hits every tool alike. Reports wall
# and CPU time, peak memory and output bytes, as ratios to Quarrix.
#   bash bench/images/heic.sh [build folder] [photo count] [earlier quarrix binary]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
count=${2:-20}
quarrix=$(cd "$build" && pwd)/quarrix
earlier=${3:-}
for tool in vips heif-enc python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install libvips-tools libheif-examples)"; exit 1; }
done
work=$(mktemp -d /tmp/quarrix-bench-heic-XXXXXX)
trap 'rm -rf "$work/runs"' EXIT
mkdir -p "$work/large" "$work/photos" "$work/runs"

source "$here/photo_like.sh"
photo_like 4096 4096 1 "$work/large/large1.jpg[Q=90]"
photo_like 4096 4096 2 "$work/large/large2.jpg[Q=90]"
photo_like 4000 3000 3 "$work/seed1.jpg[Q=90]"
photo_like 4000 3000 4 "$work/seed2.jpg[Q=90]"
for n in $(seq 1 "$count"); do  # decoding and encoding cost the same whether the bytes repeat
  ln "$work/seed$(( (n - 1) % 2 + 1 )).jpg" "$work/photos/photo$(printf %03d "$n").jpg"
done

# measure <set> <tool>: one run over a fresh folder holding the set's sources (hard links, so the
# outputs land beside them); appends "tool set wall user system peakKB bytes" to results.
measure() {
  local set=$1 tool=$2 folder
  folder=$(mktemp -d "$work/runs/XXXXXX")
  ln "$work/$set"/*.jpg "$folder/"
  case $tool in
    quarrix) command=("$quarrix" --cli convert --format heic --quality 0.9 "$folder") ;;
    earlier) command=("$earlier" --cli convert --format heic --quality 0.9 "$folder") ;;
    heif-enc) command=(bash -c 'for f in "$1"/*.jpg; do heif-enc -q 90 -o "${f%.jpg}.heic" "$f" >/dev/null; done' _ "$folder") ;;
  esac
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "${command[@]}" >/dev/null 2>&1
  read -r wall user system peak <"$work/time"
  bytes=$(find "$folder" -name '*.heic' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
  echo "$tool $set $wall $user $system $peak $bytes" >>"$work/results"
  rm -rf "$folder"
}

tools=(quarrix heif-enc)
[[ -n $earlier ]] && tools+=(earlier)
for set in large photos; do
  for tool in "${tools[@]}"; do measure "$set" "$tool"; done
done

python3 - "$work/results" "$count" <<'PY'
import sys
rows = [line.split() for line in open(sys.argv[1])]
runs = {}
for tool, set_, wall, user, system, peak, size in rows:
    runs[(tool, set_)] = (float(wall), float(user) + float(system), float(peak), float(size))
names = {"large": "2 pictures of 4096 × 4096", "photos": f"{sys.argv[2]} photos of 12 MP"}
for set_ in ("large", "photos"):
    wall, cpu, peak, size = runs[("quarrix", set_)]
    print(f"{names[set_]}: quarrix {wall:.1f} s, {cpu:.0f} s CPU, {peak / 1024:.0f} MB peak, {size / 1e6:.1f} MB out")
    for tool in ("heif-enc", "earlier"):
        if (tool, set_) not in runs:
            continue
        w, c, p, s = runs[(tool, set_)]
        print(f"  vs {tool:8} time ×{wall / w:.2f} · CPU ×{cpu / c:.2f} · peak memory ×{peak / p:.2f}"
              f" · output bytes ×{size / max(s, 1):.3f}   ({w:.1f} s, {c:.0f} s CPU, {p / 1024:.0f} MB, {s / 1e6:.1f} MB)")
PY
echo "results in $work"
