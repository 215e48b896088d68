#!/usr/bin/env bash
# compress-video beside ffmpeg with libx264 at the same rate control: one 1080p clip alone, then
# four at once. Both encode H.264 with x264's medium preset at the target bit rate and key-frame
# interval Quarrix gave x264 (read back from the settings x264 stores in the stream), sound as AAC
# at Quarrix's rate. Quarrix runs the four clips as one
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

# The rate control Quarrix gives x264 for these clips, for ffmpeg to use too: x264 writes its
# settings into the stream, so the target bit rate and key-frame interval are read back from
# there. (The achieved rate is no guide: on a few seconds of grain both encoders overshoot their
# target, and aiming ffmpeg at our overshoot would compound it.)
probe=$(fresh one)
"$quarrix" --cli compress-video "$probe" >/dev/null 2>&1
output=$(ls "$probe"/*-compressed.mp4)
settings=$(strings -n 20 "$output" | grep -m1 'x264 - core' | tr ' ' '\n')
setting() { echo "$settings" | sed -n "s/^$1=//p" | head -1; }
rate="$(setting bitrate)k"
keyint=$(setting keyint)
keyint_min=$(setting keyint_min)
[ "$rate" != k ] && [ -n "$keyint" ] || { echo "couldn't read x264's settings from $output"; exit 1; }
# The sound at the rate Quarrix chose, rounded to the encoder's usual steps.
sound=$(ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate -of csv=p=0 "$output")
sound="$(awk -v r="$sound" 'BEGIN { printf "%d", int(r / 32000 + 0.5) * 32 }')k"
echo "x264 target: $rate, key frame every $keyint frames (at least $keyint_min apart); sound $sound"
x264_args=(-c:v libx264 -preset medium -b:v "$rate" -g "$keyint" -keyint_min "$keyint_min" -pix_fmt yuv420p
  -c:a aac -b:a "$sound")
run_ffmpeg() {
  local folder; folder=$(fresh "$1")
  for clip in "$folder"/*.mp4; do
    ffmpeg -nostdin -v error -i "$clip" "${x264_args[@]}" "${clip%.mp4}-ffmpeg.mp4"
  done
}

run_ffmpeg_parallel() {  # the four clips as four ffmpegs at once, each with its own threading
  local folder; folder=$(fresh "$1")
  for clip in "$folder"/*.mp4; do
    ffmpeg -nostdin -v error -i "$clip" "${x264_args[@]}" "${clip%.mp4}-ffmpeg.mp4" &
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
/usr/bin/time -f "%M" -o "$work/ffmpeg.mem" ffmpeg -nostdin -v error -i "$work/final/clip1.mp4" "${x264_args[@]}" \
  "$work/final/clip1-ffmpeg.mp4"
for n in 2 3 4; do
  ffmpeg -nostdin -v error -i "$work/final/clip$n.mp4" "${x264_args[@]}" \
    "$work/final/clip$n-ffmpeg.mp4"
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
def ratio(clips, reference, target=""):
    ours, theirs = times[(clips, "quarrix")], times[(clips, reference)]
    pairs = " ".join(f"{a / b:.2f}" for a, b in zip(ours, theirs))
    print(f"{clips} clip(s) vs {reference}: quarrix {statistics.median(ours):.2f} s · {reference} "
          f"{statistics.median(theirs):.2f} s · ratio ×{statistics.median(ours) / statistics.median(theirs):.2f} "
          f"{target}(run by run: {pairs})")
ratio("one", "ffmpeg")
ratio("four", "ffmpeg")
ratio("four", "ffmpeg-parallel", "(target ≤ 1.0) ")
mem = {tool: int(open(f"{work}/{tool}.mem").read().split()[-1]) for tool in ("quarrix", "ffmpeg")}
print(f"peak memory: quarrix (four clips, two at a time) {mem['quarrix'] // 1024} MB · ffmpeg (one clip) {mem['ffmpeg'] // 1024} MB")
PY
for n in 1 2 3 4; do
  q="$work/final/clip$n-compressed.mp4"
  f="$work/final/clip$n-ffmpeg.mp4"
  echo "clip$n: quarrix $(du -k "$q" | cut -f1) KB SSIM $(ssim "$q" "$work/final/clip$n.mp4") · ffmpeg $(du -k "$f" | cut -f1) KB SSIM $(ssim "$f" "$work/final/clip$n.mp4")"
done
echo "outputs kept in $work/final"
