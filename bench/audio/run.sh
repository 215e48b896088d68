#!/usr/bin/env bash
# The sound tools beside the encoders a user would script: 12 WAV files of 3 minutes (44.1 kHz,
# 16-bit stereo) to MP3 at 192 kbps beside `lame -q 2 -b 192` (the quality Quarrix encodes at),
# and to FLAC beside `flac -5`: one file alone (the per-file cost), then the batch with the
# references run over all cores with xargs -P. Reports the time ratios, peak memory, output sizes
# and checks that every output lasts as long as its source. Quarrix runs every core but two at
# once, leaving room for the desktop, which weighs on the batch ratio by design.
#   bash bench/audio/run.sh [build folder] [file count] [seconds per file]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
count=${2:-12}
seconds=${3:-180}
quarrix=$(cd "$build" && pwd)/quarrix
for tool in ffmpeg ffprobe lame flac hyperfine; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install ffmpeg lame flac hyperfine)"; exit 1; }
done
cores=$(nproc)
work=$(mktemp -d /tmp/quarrix-bench-audio-XXXXXX)
trap 'rm -rf "$work/runs"' EXIT
mkdir -p "$work/sources"
# Music-like material, not silence: two detuned tones over pink noise, different per file.
for n in $(seq 1 "$count"); do
  i=$(printf %02d "$n")
  ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=$((200 + n * 7)):duration=$seconds" \
    -f lavfi -i "anoisesrc=color=pink:amplitude=0.2:duration=$seconds:seed=$i" \
    -filter_complex "[0][1]amix=inputs=2,aformat=channel_layouts=stereo" -ar 44100 -c:a pcm_s16le \
    "$work/sources/take$i.wav"
done
du -sh "$work/sources"
# A one-second file: what a run costs before any sound is encoded (start-up, loading the media
# module and its libraries), which the one-file ratios below include.
ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=1 -ar 44100 -ac 2 -c:a pcm_s16le "$work/second.wav"

# Every Quarrix run writes into a fresh folder: outputs never overwrite, so a reused folder would
# only collect numbered copies.
mkdir -p "$work/runs"
fresh() {  # a new folder holding the sources (linked, not copied)
  local folder; folder=$(mktemp -d "$work/runs/XXXXXX")
  ln "$work"/sources/*.wav "$folder/"  # hard links: file collection passes over symbolic ones
  echo "$folder"
}
run_quarrix() { "$quarrix" --cli convert-audio --audio-format "$1" --bitrate 192 "$(fresh)" >/dev/null 2>&1; }
run_lame() { local f; f=$(fresh); ls "$f"/*.wav | xargs -P "$cores" -I{} lame --quiet -q 2 -b 192 {} {}.mp3; }
run_flac() { local f; f=$(fresh); ls "$f"/*.wav | xargs -P "$cores" -I{} flac --silent -5 -o {}.flac {}; }
single() {  # a new folder holding the first source alone
  local folder; folder=$(mktemp -d "$work/runs/XXXXXX")
  ln "$work/sources/take01.wav" "$folder/"
  echo "$folder"
}
one_quarrix() { "$quarrix" --cli convert-audio --audio-format "$1" --bitrate 192 "$(single)" >/dev/null 2>&1; }
one_second() {  # the one-second file alone, to FLAC
  local folder; folder=$(mktemp -d "$work/runs/XXXXXX")
  ln "$work/second.wav" "$folder/"
  "$quarrix" --cli convert-audio --audio-format flac "$folder" >/dev/null 2>&1
}
export -f fresh single run_quarrix run_lame run_flac one_quarrix one_second
export quarrix work cores

# One file alone: the encoder's own speed, each with the whole machine.
hyperfine --shell bash --warmup 1 --runs 3 --export-markdown "$work/one.md" \
  -n quarrix-mp3 "one_quarrix mp3" -n "lame -q 2" "lame --quiet -q 2 -b 192 $work/sources/take01.wav \$(single)/out.mp3" \
  -n quarrix-flac "one_quarrix flac" -n "flac -5" "flac --silent -5 -o \$(single)/out.flac $work/sources/take01.wav" \
  -n "quarrix-flac, 1 s file" "one_second" -n "flac -5, 1 s file" "flac --silent -5 -o \$(single)/out.flac $work/second.wav"

# bash as the shell: the exported functions do not survive a detour through sh.
hyperfine --shell bash --warmup 1 --runs 2 --export-markdown "$work/mp3.md" \
  -n quarrix-mp3 "run_quarrix mp3" -n lame "run_lame"
hyperfine --shell bash --warmup 1 --runs 2 --export-markdown "$work/flac.md" \
  -n quarrix-flac "run_quarrix flac" -n flac "run_flac"

# One more run each for memory, sizes and durations.
mp3s=$(fresh)
flacs=$(fresh)
/usr/bin/time -f "quarrix mp3 peak %M KB" -o "$work/mp3.memory" "$quarrix" --cli convert-audio --audio-format mp3 \
  --bitrate 192 "$mp3s" >/dev/null 2>&1 || true
/usr/bin/time -f "quarrix flac peak %M KB" -o "$work/flac.memory" "$quarrix" --cli convert-audio --audio-format flac \
  "$flacs" >/dev/null 2>&1 || true
cat "$work/mp3.memory" "$work/flac.memory"
/usr/bin/time -f "lame peak %M KB" lame --quiet -q 2 -b 192 "$work/sources/take01.wav" "$work/lame01.mp3"
/usr/bin/time -f "flac peak %M KB" flac --silent -5 -o "$work/flac01.flac" "$work/sources/take01.wav"
echo "sizes: quarrix mp3 $(du -ch "$mp3s"/*.mp3 | tail -1 | cut -f1) · quarrix flac $(du -ch "$flacs"/*.flac | tail -1 | cut -f1)"
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
bad=0
for source in "$work"/sources/*.wav; do
  name=$(basename "$source" .wav)
  want=$(duration "$source")
  for output in "$mp3s/$name.mp3" "$flacs/$name.flac"; do
    got=$(duration "$output")
    # MP3 frames round the end up to the next 1152 samples (26 ms) plus the encoder delay.
    awk -v a="$want" -v b="$got" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d < 0.1) }' ||
      { echo "duration differs: $output $got s (source $want s)"; bad=1; }
  done
done
echo "reference durations: lame $(duration "$work/lame01.mp3") s · flac $(duration "$work/flac01.flac") s"
[ "$bad" = 0 ] && echo "every output lasts as long as its source"
cat "$work/one.md" "$work/mp3.md" "$work/flac.md"
echo "results in $work (one.md, mp3.md, flac.md)"
