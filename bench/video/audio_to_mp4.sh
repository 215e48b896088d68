#!/usr/bin/env bash
# audio-to-mp4 beside ffmpeg: MP3 songs with a 500×500 cover become AAC at 192 kbps under the
# cover as H.264 video. The reference is `ffmpeg -loop 1 -r 1 -i cover -i song -tune stillimage
# -shortest`, one picture a second like Quarrix, scaled to the 720×720 Quarrix makes of it. Two
# comparisons: one song alone (the per-file cost), and the batch, where ffmpeg runs one song per
# core while Quarrix converts two songs at a time (the width of its video tools). The runs are
# interleaved, ours beside each reference, so a shared machine weighs on both alike; the ratios
# are the medians, also shown run by run. Then sizes and each video's length beside its song's.
#   bash bench/video/audio_to_mp4.sh [build folder] [song count] [seconds per song] [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
count=${2:-6}
seconds=${3:-60}
runs=${4:-3}
quarrix=$(cd "$build" && pwd)/quarrix
for tool in ffmpeg ffprobe; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install ffmpeg)"; exit 1; }
done
cores=$(nproc)
work=$(mktemp -d /tmp/quarrix-bench-audio-mp4-XXXXXX)
trap 'rm -rf "$work/runs"' EXIT
mkdir -p "$work/songs" "$work/runs"

ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=500x500" -frames:v 1 "$work/cover.png"
# Music-like sound (a tone over pink noise, different per song) with the cover embedded.
for n in $(seq 1 "$count"); do
  i=$(printf %02d "$n")
  ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=$((200 + n * 7)):duration=$seconds" \
    -f lavfi -i "anoisesrc=color=pink:amplitude=0.2:duration=$seconds:seed=$n" -i "$work/cover.png" \
    -filter_complex "[0][1]amix=inputs=2,aformat=channel_layouts=stereo[a]" -map "[a]" -map 2 \
    -c:v png -disposition:v attached_pic -ar 44100 -c:a libmp3lame -b:a 192k "$work/songs/song$i.mp3"
done
du -sh "$work/songs"

fresh() {  # a new folder holding the songs, or the first alone (hard links: collection skips symbolic ones)
  local folder; folder=$(mktemp -d "$work/runs/XXXXXX")
  if [ "$1" = one ]; then ln "$work/songs/song01.mp3" "$folder/"; else ln "$work"/songs/*.mp3 "$folder/"; fi
  echo "$folder"
}
run_quarrix() { "$quarrix" --cli audio-to-mp4 --bitrate 192 "$(fresh "$1")" >/dev/null 2>&1; }
still_video() {
  ffmpeg -nostdin -v error -loop 1 -r 1 -i "$work/cover.png" -i "$1" -map 0:v -map 1:a -vf scale=720:720 \
    -c:v libx264 -tune stillimage -pix_fmt yuv420p -c:a aac -b:a 192k -shortest -fflags +shortest \
    -max_interleave_delta 100M "$1.mp4"
}
run_ffmpeg() {
  local folder; folder=$(fresh "$1")
  export -f still_video
  export work
  ls "$folder"/*.mp3 | xargs -P "$cores" -I{} bash -c 'still_video "$1"' _ {}
}
seconds_of() { local start=$EPOCHREALTIME; "$@"; awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'; }

: > "$work/times"
for run in $(seq 1 "$runs"); do
  for set in one all; do
    echo "$set quarrix $(seconds_of run_quarrix "$set")" >> "$work/times"
    echo "$set ffmpeg $(seconds_of run_ffmpeg "$set")" >> "$work/times"
  done
  rm -rf "$work/runs"/*
done
python3 - "$work" "$count" <<'PY' || true
import statistics, sys
work, count = sys.argv[1], sys.argv[2]
times = {}
for line in open(f"{work}/times"):
    songs, tool, seconds = line.split()
    times.setdefault((songs, tool), []).append(float(seconds))
for songs, label in (("one", "one song"), ("all", f"{count} songs")):
    ours, theirs = times[(songs, "quarrix")], times[(songs, "ffmpeg")]
    pairs = " ".join(f"{a / b:.2f}" for a, b in zip(ours, theirs))
    print(f"{label}: quarrix {statistics.median(ours):.2f} s · ffmpeg {statistics.median(theirs):.2f} s · "
          f"ratio ×{statistics.median(ours) / statistics.median(theirs):.2f} (run by run: {pairs})")
PY

# One more run each for memory, sizes and lengths.
ours=$(fresh all)
theirs=$(fresh all)
/usr/bin/time -f "%M" -o "$work/quarrix.mem" "$quarrix" --cli audio-to-mp4 --bitrate 192 "$ours" >/dev/null 2>&1 || true
/usr/bin/time -f "%M" -o "$work/ffmpeg.mem" bash -c "$(declare -f still_video); work=$work; still_video $theirs/song01.mp3"
for song in "$theirs"/song0[2-9].mp3 "$theirs"/song[1-9][0-9].mp3; do [ -e "$song" ] && still_video "$song"; done
echo "peak memory: quarrix (two songs at a time) $(( $(tail -1 "$work/quarrix.mem") / 1024 )) MB · ffmpeg (one song) $(( $(tail -1 "$work/ffmpeg.mem") / 1024 )) MB"
echo "sizes: quarrix $(du -ch "$ours"/*.mp4 | tail -1 | cut -f1) · ffmpeg $(du -ch "$theirs"/*.mp4 | tail -1 | cut -f1)"
length() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
for song in "$ours"/*.mp3; do
  name=$(basename "$song" .mp3)
  echo "$name: song $(length "$song") s · quarrix video $(length "$ours/$name.mp4") s · ffmpeg video $(length "$theirs/$name.mp3.mp4") s"
done
mv "$ours" "$work/quarrix" && mv "$theirs" "$work/ffmpeg"
echo "outputs kept in $work"
