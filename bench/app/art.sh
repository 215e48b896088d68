#!/usr/bin/env bash
# What a notification picture costs: a card without preview, and a finished job's card with the
# preview of a 24-megapixel photo, beside `vipsthumbnail -s 480` on the same photo (the thumbnail
# alone, which the card with preview includes). Targets: under 25 ms and under 120 ms per card.
#   bash bench/app/art.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
command -v hyperfine >/dev/null || { echo "needs hyperfine (apt-get install hyperfine)"; exit 1; }
command -v vips >/dev/null || { echo "needs vips (apt-get install libvips-tools)"; exit 1; }
cmake --build "$build" --target quarrix_art_bench >/dev/null
bench=$build/bench/quarrix_art_bench
work=$(mktemp -d /tmp/quarrix-bench-art-XXXXXX)
trap 'rm -rf "$work"' EXIT

# 6000×4000 of noise, saved as a camera would: JPEG at quality 90.
vips gaussnoise "$work/noise.v" 6000 4000 --mean 128 --sigma 40
vips bandjoin "$work/noise.v[0] $work/noise.v $work/noise.v" "$work/rgb.v" 2>/dev/null ||
  vips bandjoin_const "$work/noise.v" "$work/rgb.v" "128 128"
vips cast "$work/rgb.v" "$work/photo.jpg[Q=90]" uchar
echo "photo: $(vipsheader "$work/photo.jpg")"

"$bench" 50
"$bench" 10 "$work/photo.jpg"
hyperfine --warmup 1 --runs 10 -N \
  -n "card with preview" "$bench 1 $work/photo.jpg" \
  -n "vipsthumbnail -s 480" "vipsthumbnail -s 480 -o $work/thumb.jpg $work/photo.jpg"
