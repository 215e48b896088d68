#!/usr/bin/env bash
# How close the video size estimate of the compression options comes to the real output: five
# generated clips (a moving test pattern, noise, a still slide, a turned phone clip and a short
# 4K clip), each compressed with every preset by `quarrix --cli compress-video`, beside the
# estimate the window shows for the same clip and preset. A clip the engine skips because it
# can't get smaller counts as its own size, as the estimate is capped there too. Prints one row
# per clip and preset with the error in percent of the real size, then the mean absolute error
# per preset and overall.
#   bash bench/window/estimate.sh [build folder] [seconds per clip]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
seconds=${2:-6}
command -v ffmpeg >/dev/null || { echo "needs ffmpeg (apt-get install ffmpeg)"; exit 1; }
cmake --build "$build" --target estimate_bench quarrix >/dev/null
quarrix=$build/quarrix
estimate=$build/bench/estimate_bench
work=$(mktemp -d /tmp/quarrix-bench-estimate-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/clips"

# Sources at a generous quality, as a camera or phone would write them, with a sound track.
make() {  # name, video source, extra output options…
  local name=$1 source=$2
  shift 2
  ffmpeg -hide_banner -loglevel error -f lavfi -i "$source" -f lavfi -i "sine=frequency=330:sample_rate=48000" \
    -t "$seconds" -map 0:v -map 1:a -c:v libx264 -preset veryfast -crf 17 -pix_fmt yuv420p -c:a aac -b:a 192k \
    "$@" "$work/clips/$name"
}
make "test pattern.mp4" "testsrc2=size=1920x1080:rate=30"
make "noise.mp4" "color=c=gray:size=1280x720:rate=30,noise=alls=20:allf=t+u"
make "still slide.mp4" "smptehdbars=size=1920x1080:rate=30"
# A phone keeps its picture landscape and marks it turned a quarter for playing.
make "phone-landscape.mp4" "testsrc2=size=1920x1080:rate=30,noise=alls=4:allf=t"
ffmpeg -hide_banner -loglevel error -i "$work/clips/phone-landscape.mp4" -c copy -metadata:s:v:0 rotate=90 "$work/clips/phone.mov"
rm "$work/clips/phone-landscape.mp4"
seconds=$(( seconds / 2 > 2 ? seconds / 2 : 2 )) make "4k.mp4" "testsrc2=size=3840x2160:rate=30,noise=alls=3:allf=t"

printf '%-16s %-9s %12s %12s %12s %8s\n' clip preset source estimate actual error
total=0; count=0
declare -A presetTotal presetCount
for preset in smaller balanced high; do
  out="$work/out-$preset"
  mkdir -p "$out"
  "$quarrix" --cli compress-video --preset "$preset" --out "$out" "$work/clips" >/dev/null 2>&1 || true
  while IFS=$'\t' read -r file source estimated; do
    name=$(basename "$file")
    stem=${name%.*}
    output=$(find "$out" -type f -name "$stem-compressed.*" | head -n 1)
    actual=$([ -n "$output" ] && stat -c %s "$output" || echo "$source")
    error=$(awk -v e="$estimated" -v a="$actual" 'BEGIN { printf "%.1f", (e - a) * 100 / a }')
    printf '%-16s %-9s %12d %12d %12d %7s%%\n' "$name" "$preset" "$source" "$estimated" "$actual" "$error"
    absolute=${error#-}
    total=$(awk -v t="$total" -v x="$absolute" 'BEGIN { print t + x }')
    count=$((count + 1))
    presetTotal[$preset]=$(awk -v t="${presetTotal[$preset]:-0}" -v x="$absolute" 'BEGIN { print t + x }')
    presetCount[$preset]=$(( ${presetCount[$preset]:-0} + 1 ))
  done < <("$estimate" "$preset" "$work/clips"/*)
done
for preset in smaller balanced high; do
  awk -v t="${presetTotal[$preset]}" -v n="${presetCount[$preset]}" -v p="$preset" \
    'BEGIN { printf "mean absolute error, %s: %.1f%%\n", p, t / n }'
done
awk -v t="$total" -v n="$count" 'BEGIN { printf "mean absolute error, all: %.1f%%\n", t / n }'
