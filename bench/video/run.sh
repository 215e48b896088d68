#!/usr/bin/env bash
# compress-video beside ffmpeg with libx264 at the same rate control: one 1080p clip alone, then
# four at once. Both encode H.264 with x264's medium preset at the average bit rate Quarrix
# chose for the clip (read back from its output), sound as AAC. Quarrix runs the four clips as one
# job (two at a time); ffmpeg runs them one after another with its own threading, and again as
# four processes at once. The runs are interleaved, ours beside each reference, so a machine
# shared with other work weighs on both alike. Reports the time ratios (medians, and run by run),
# peak memory, sizes and the SSIM of each output against its source (1.0 would be a perfect copy).
# bench/video/audio_to_mp4.sh compares audio-to-mp4 the same way.
#   bash bench/video/run.sh [build folder] [seconds per clip] [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
seconds=${2:-3}
runs=${3:-3}
quarrix=$(cd "$build" && pwd)/quarrix
for tool in ffmpeg ffprobe; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install ffmpeg)"; exit 1; }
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

run_ffmpeg_parallel() {  # the four clips as four ffmpegs at once, each with its own threading
  local folder; folder=$(fresh "$1")
  for clip in "$folder"/*.mp4; do
    ffmpeg -nostdin -v error -i "$clip" -c:v libx264 -preset medium -b:v "$rate" -pix_fmt yuv420p \
      -c:a aac -b:a 128k "${clip%.mp4}-ffmpeg.mp4" &
  done
  wait
}
# Interleaved: the machine may be shared, so each of ours runs right beside its reference and
# the ratios, not the seconds, are what count.
seconds_of() { local start=$EPOCHREALTIME; "$@"; awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'; }
: > "$work/times"
for run in $(seq 1 "$runs"); do
  echo "one quarrix $(seconds_of run_quarrix one)" >> "$work/times"
  echo "one ffmpeg $(seconds_of run_ffmpeg one)" >> "$work/times"
  echo "four quarrix $(seconds_of run_quarrix four)" >> "$work/times"
  echo "four ffmpeg $(seconds_of run_ffmpeg four)" >> "$work/times"
  echo "four ffmpeg-parallel $(seconds_of run_ffmpeg_parallel four)" >> "$work/times"
  rm -rf "$work/runs"/*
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
import statistics, sys
work = sys.argv[1]
times = {}
for line in open(f"{work}/times"):
    clips, tool, seconds = line.split()
    times.setdefault((clips, tool), []).append(float(seconds))
def ratio(clips, reference):
    ours, theirs = times[(clips, "quarrix")], times[(clips, reference)]
    pairs = " ".join(f"{a / b:.2f}" for a, b in zip(ours, theirs))
    print(f"{clips} clip(s) vs {reference}: quarrix {statistics.median(ours):.2f} s · {reference} "
          f"{statistics.median(theirs):.2f} s · ratio ×{statistics.median(ours) / statistics.median(theirs):.2f} "
          f"(run by run: {pairs})")
ratio("one", "ffmpeg")
ratio("four", "ffmpeg")
ratio("four", "ffmpeg-parallel")
mem = {tool: int(open(f"{work}/{tool}.mem").read().split()[-1]) for tool in ("quarrix", "ffmpeg")}
print(f"peak memory: quarrix (four clips, two at a time) {mem['quarrix'] // 1024} MB · ffmpeg (one clip) {mem['ffmpeg'] // 1024} MB")
PY
for n in 1 2 3 4; do
  q="$work/final/clip$n-compressed.mp4"
  f="$work/final/clip$n-ffmpeg.mp4"
  echo "clip$n: quarrix $(du -k "$q" | cut -f1) KB SSIM $(ssim "$q" "$work/final/clip$n.mp4") · ffmpeg $(du -k "$f" | cut -f1) KB SSIM $(ssim "$f" "$work/final/clip$n.mp4")"
done
echo "outputs kept in $work/final"
