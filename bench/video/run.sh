#!/usr/bin/env bash
# compress-video beside ffmpeg with libx264 at the same rate control: one 1080p clip alone, then
# four at once. Both encode H.264 with x264's medium preset at the average bit rate Quarrix
# chose for the clip (read back from its output), sound as AAC; ffmpeg runs the four clips one
# after another with its own threading, Quarrix runs them as one job (two at a time). Reports the
# time ratios, peak memory, sizes and the SSIM of each output against its source (1.0 would be
# a perfect copy).
#   bash bench/video/run.sh [build folder] [seconds per clip]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
seconds=${2:-6}
quarrix=$(cd "$build" && pwd)/quarrix
for tool in ffmpeg ffprobe hyperfine; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install ffmpeg hyperfine)"; exit 1; }
done
work=$(mktemp -d /tmp/quarrix-bench-video-XXXXXX)
trap 'rm -rf "$work/runs"' EXIT
mkdir -p "$work/one" "$work/four" "$work/runs"

# Camera-like material: moving detail under grain, with a tone, different per clip; stored at a
# high rate so the encoders have real work to do.
for n in 1 2 3 4; do
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30,noise=alls=10:allf=t+u,hue=H=$n*t/4" \
    -f lavfi -i "sine=frequency=$((300 + n * 40)):sample_rate=48000" -t "$seconds" \
    -c:v libx264 -preset veryfast -crf 16 -pix_fmt yuv420p -c:a aac -b:a 192k "$work/four/clip$n.mp4"
done
ln "$work/four/clip1.mp4" "$work/one/clip1.mp4"
du -sh "$work/four"

fresh() {  # a new folder holding the clips of one set (hard links: collection skips symbolic ones)
  local folder; folder=$(mktemp -d "$work/runs/XXXXXX")
  ln "$work/$1"/*.mp4 "$folder/"
  echo "$folder"
}
run_quarrix() { "$quarrix" --cli compress-video "$(fresh "$1")" >/dev/null 2>&1; }

# The bit rate Quarrix picks for these clips, for ffmpeg to aim at too.
probe=$(fresh one)
"$quarrix" --cli compress-video "$probe" >/dev/null 2>&1
# The whole file's average, less the sound's 128 kb/s: a short clip's own stream figure is skewed
# by its first key frame.
output=$(ls "$probe"/*-compressed.mp4)
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$output")
rate=$(awk -v bytes="$(stat -c %s "$output")" -v seconds="$duration" 'BEGIN { printf "%d", bytes * 8 / seconds - 128000 }')
echo "video bit rate: $((rate / 1000)) kb/s"
run_ffmpeg() {
  local folder; folder=$(fresh "$1")
  for clip in "$folder"/*.mp4; do
    ffmpeg -nostdin -v error -i "$clip" -c:v libx264 -preset medium -b:v "$rate" -pix_fmt yuv420p \
      -c:a aac -b:a 128k "${clip%.mp4}-ffmpeg.mp4"
  done
}
export -f fresh run_quarrix run_ffmpeg
export quarrix work rate

for set in one four; do
  hyperfine --shell bash --warmup 0 --runs 2 --export-json "$work/$set.json" \
    -n quarrix "run_quarrix $set" -n ffmpeg "run_ffmpeg $set" >/dev/null
done

# One more run each for memory, sizes and SSIM.
mkdir -p "$work/final"
ln "$work/four"/*.mp4 "$work/final/"
/usr/bin/time -f "%M" -o "$work/quarrix.mem" "$quarrix" --cli compress-video "$work/final" >/dev/null 2>&1 || true
/usr/bin/time -f "%M" -o "$work/ffmpeg.mem" ffmpeg -nostdin -v error -i "$work/final/clip1.mp4" -c:v libx264 \
  -preset medium -b:v "$rate" -pix_fmt yuv420p -c:a aac -b:a 128k "$work/final/clip1-ffmpeg.mp4"
for n in 2 3 4; do
  ffmpeg -nostdin -v error -i "$work/final/clip$n.mp4" -c:v libx264 -preset medium -b:v "$rate" -pix_fmt yuv420p \
    -c:a aac -b:a 128k "$work/final/clip$n-ffmpeg.mp4"
done
ssim() {  # mean SSIM of an output against its source
  ffmpeg -nostdin -i "$1" -i "$2" -lavfi "[0:v][1:v]ssim" -f null - 2>&1 | sed -n 's/.*All:\([0-9.]*\).*/\1/p' | tail -1
}
python3 - "$work" <<'PY' || true
import json, sys
work = sys.argv[1]
for clips in ("one", "four"):
    times = {r["command"]: r["mean"] for r in json.load(open(f"{work}/{clips}.json"))["results"]}
    print(f"{clips} clip(s): quarrix {times['quarrix']:.2f} s · ffmpeg {times['ffmpeg']:.2f} s · "
          f"ratio ×{times['quarrix'] / times['ffmpeg']:.2f}")
mem = {tool: int(open(f"{work}/{tool}.mem").read().split()[-1]) for tool in ("quarrix", "ffmpeg")}
print(f"peak memory: quarrix (four clips, two at a time) {mem['quarrix'] // 1024} MB · ffmpeg (one clip) {mem['ffmpeg'] // 1024} MB")
PY
for n in 1 2 3 4; do
  q="$work/final/clip$n-compressed.mp4"
  f="$work/final/clip$n-ffmpeg.mp4"
  echo "clip$n: quarrix $(du -k "$q" | cut -f1) KB SSIM $(ssim "$q" "$work/final/clip$n.mp4") · ffmpeg $(du -k "$f" | cut -f1) KB SSIM $(ssim "$f" "$work/final/clip$n.mp4")"
done
echo "outputs kept in $work/final"
