#!/usr/bin/env bash
# Background removal throughput: generated 12-megapixel JPEGs (4000 × 3000, a shaded ball on a
# noisy light wall, each a little different) through remove-bg at the tool's own width. Reports
# seconds per picture, the share of the cores used (CPU %, 100 per busy core) and the peak memory
# for one picture alone (three runs; it gets all the cores: the case a user waits on) and for the whole batch
# (8 by default), so a glance shows whether memory stays flat as the batch grows. Needs the model
# installed (scripts/install-data/background-model.sh).
#   bash bench/remove-bg/run.sh [build folder] [pictures]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
count=${2:-8}
quarrix=$(cd "$build" && pwd)/quarrix
work=$(mktemp -d /tmp/quarrix-bench-nobg-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/all" "$work/one"

/usr/bin/python3 - "$work" "$count" <<'PYTHON'
import subprocess, sys
import numpy
work, count = sys.argv[1], int(sys.argv[2])
height, width = 3000, 4000
y, x = numpy.mgrid[0:height, 0:width].astype(numpy.float32)
for index in range(count):
    rng = numpy.random.default_rng(index)
    grey = rng.integers(200, 236, size=(height, width)).astype(numpy.float32)
    picture = numpy.stack([grey, grey, grey - 5], axis=-1)
    cx, cy, r = 2000 + 40 * index, 1500 - 20 * index, 700 + 10 * index
    distance = numpy.sqrt((x - cx) ** 2 + (y - cy) ** 2)
    inside = distance <= r
    light = 1.0 - 0.6 * distance / r
    for band, (base, span) in enumerate([(40, 180), (30, 60), (20, 40)]):
        picture[..., band][inside] = (base + span * light)[inside]
    ppm = f"{work}/ball-{index:02d}.ppm"
    with open(ppm, "wb") as out:
        out.write(f"P6 {width} {height} 255\n".encode())
        out.write(picture.clip(0, 255).astype(numpy.uint8).tobytes())
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", ppm, "-q:v", "3",
                    f"{work}/all/ball-{index:02d}.jpg"], check=True)
    subprocess.run(["rm", "-f", ppm], check=True)
PYTHON
cp "$work/all/$(ls "$work/all" | head -1)" "$work/one/"

run() {  # folder, label
  rm -rf "$work/out"
  local start end pictures written megabytes
  start=$(date +%s.%N)
  /usr/bin/time -f "%M %P" -o "$work/usage" "$quarrix" --cli remove-bg "$1" --out "$work/out" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  pictures=$(ls "$1" | wc -l)
  written=$(ls "$work/out" 2>/dev/null | wc -l)
  megabytes=$(du -cm "$work/out" 2>/dev/null | tail -1 | cut -f1)
  echo "$2: $written/$pictures written ($megabytes MB), $(awk -v a="$start" -v b="$end" -v n="$pictures" 'BEGIN { printf "%.2f", (b - a) / n }') s per picture," \
       "CPU $(awk '{ print $2 }' "$work/usage"), peak $(( $(awk '{ print $1 }' "$work/usage") / 1024 )) MB"
}
echo "$(nproc) cores"
# The lone picture three times: the first also reads the 176 MB model from disk when it is not
# in the page cache yet.
for attempt in 1 2 3; do run "$work/one" "1 picture (run $attempt)"; done
run "$work/all" "$count pictures"
