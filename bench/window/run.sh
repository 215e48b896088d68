#!/usr/bin/env bash
# The main window's heavy paths beside the command-line tools a user would otherwise script:
# 1. previews of 24 MP photos at 72 px, three at a time, beside `vipsthumbnail -s 72` run three
#    at a time (target: at most 1.5× the time per file, memory bounded);
# 2. a dropped folder of 10,000 files until the files panel reads "N images ready", beside
#    `find | wc -l` over the same folder.
#   bash bench/window/run.sh [build folder] [number of photos] [number of files]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
photos=${2:-200}
files=${3:-10000}
command -v hyperfine >/dev/null || { echo "needs hyperfine (apt-get install hyperfine)"; exit 1; }
command -v vipsthumbnail >/dev/null || { echo "needs vipsthumbnail (apt-get install libvips-tools)"; exit 1; }
cmake --build "$build" --target window_bench >/dev/null
bench=$build/bench/window_bench
work=$(mktemp -d /tmp/quarrix-bench-window-XXXXXX)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/photos" "$work/thumbs" "$work/many"
# Soft noise blown up to 24 MP: photo-like detail that compresses like a photo (a few MB).
vips gaussnoise "$work/noise.v" 600 400
vips resize "$work/noise.v" "$work/big.v" 10
vips cast "$work/big.v" "$work/grey.v" uchar
vips bandjoin "$work/grey.v $work/grey.v $work/grey.v" "$work/rgb.v"
vips copy "$work/rgb.v" "$work/seed.jpg[Q=85]"
for i in $(seq 1 "$photos"); do cp "$work/seed.jpg" "$work/photos/photo $i.jpg"; done
echo "$photos photos of 6000×4000"

hyperfine --warmup 1 --runs 3 --export-markdown "$work/thumbnails.md" \
  -n "window previews" "$bench thumbnails '$work/photos'" \
  -n "vipsthumbnail -s 72, three at a time" \
     "find '$work/photos' -name '*.jpg' -print0 | xargs -0 -P3 -n8 vipsthumbnail -s 72 -o '$work/thumbs/%s.jpg'"
cat "$work/thumbnails.md"
"$bench" thumbnails "$work/photos"

vips gaussnoise "$work/small.v" 48 32
vips cast "$work/small.v" "$work/small.png" uchar
for i in $(seq 1 "$files"); do cp "$work/small.png" "$work/many/picture $i.png"; done
hyperfine --warmup 1 --runs 5 --export-markdown "$work/drop.md" \
  -n "drop to headline" "$bench drop '$work/many'" \
  -n "find | wc -l" "find '$work/many' -type f | wc -l"
cat "$work/drop.md"
"$bench" drop "$work/many"
