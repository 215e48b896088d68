#!/usr/bin/env bash
# The size of compress's JPEGs beside what the same pixels need: jpegtran's lossless optimisation
# of Quarrix's own output (nothing should be left to gain), libvips with mozjpeg's settings
# (optimised tables, trellis quantisation, progressive scans: what a libjpeg without mozjpeg does
# of them is the first and last), and plain libvips, the tables libjpeg uses by default. Photos
# of 12 MP (4000 × 3000, as run.sh makes them) at compress's quality 0.6, at most 2560 pixels.
#   bash bench/images/jpeg_sizes.sh [build folder] [quality 0-1]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
quality=${2:-0.6}
quarrix=$(cd "$build" && pwd)/quarrix
for tool in vips jpegtran python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install libvips-tools libjpeg-turbo-progs)"; exit 1; }
done
q=$(python3 -c "print(round($quality * 100))")
work=$(mktemp -d /tmp/quarrix-bench-jpeg-XXXXXX)
trap 'rm -rf "$work"' EXIT
source "$here/photo_like.sh"
size() { stat -c %s "$1"; }
printf '%-10s %12s %12s %12s %12s %12s\n' photo quarrix jpegtran-opt "vips mozjpeg" "vips plain" "vs plain"
total=(0 0 0 0)
for n in 1 2 3 4; do
  photo_like 4000 3000 "$n" "$work/photo$n.jpg[Q=90]"
  "$quarrix" --cli compress --format jpg --quality "$quality" --size 2560 "$work/photo$n.jpg" >/dev/null
  ours="$work/photo$n-compressed.jpg"
  jpegtran -optimize -copy all -outfile "$work/opt$n.jpg" "$ours"
  vips thumbnail "$work/photo$n.jpg" "$work/moz$n.jpg[Q=$q,optimize_coding,trellis_quant,interlace,optimize_scans,quant_table=3]" 2560 --size down 2>/dev/null
  vips thumbnail "$work/photo$n.jpg" "$work/plain$n.jpg[Q=$q]" 2560 --size down
  sizes=("$(size "$ours")" "$(size "$work/opt$n.jpg")" "$(size "$work/moz$n.jpg")" "$(size "$work/plain$n.jpg")")
  for i in 0 1 2 3; do total[$i]=$(( total[i] + sizes[i] )); done
  printf '%-10s %12s %12s %12s %12s %11s%%\n' "photo$n" "${sizes[@]}" \
    "$(python3 -c "print(f'{(${sizes[0]} / ${sizes[3]} - 1) * 100:+.1f}')")"
done
printf '%-10s %12s %12s %12s %12s %11s%%\n' total "${total[@]}" \
  "$(python3 -c "print(f'{(${total[0]} / ${total[3]} - 1) * 100:+.1f}')")"
