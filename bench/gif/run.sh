#!/usr/bin/env bash
# The GIF and still-picture video tools beside the ffmpeg command lines a user would script.
#   video-to-gif: three clips of 10 s (1280×720, 30 fps) at 10 fps and 320 px: a square moving
#     over a still, detailed background; a pan over a detailed picture (every pixel changes in
#     every frame); moving gradients under moving detail (the hard case for one palette). Beside
#     `ffmpeg -vf fps,scale=:flags=lanczos,split,palettegen=stats_mode=diff,
#     paletteuse=dither=bayer:bayer_scale=5:diff_mode=rectangle` (the usual recipe for small
#     GIFs) run over all cores with xargs -P. Reports the time ratio, peak memory, and for each
#     clip the size ratio and the SSIM of each GIF's frames against the frames it sampled,
#     scaled without a palette (1.0 would be a perfect copy).
#   audio-to-mp4: songs of 3 minutes with a 500×500 cover beside
#     `ffmpeg -loop 1 -r 1 -i cover -i song -tune stillimage -shortest` (with the flags that make
#     -shortest cut a looped picture where the sound ends), also over all cores; reports the time
#     ratio, sizes and each video's length beside its sound's. Quarrix converts two songs at a
#     time (the width of its video tools) against ffmpeg's one per core, which weighs on the
#     ratio for batches of more than two.
#   bash bench/gif/run.sh [build folder] [song count] [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
songs=${2:-6}
runs=${3:-5}
quarrix=$(cd "$build" && pwd)/quarrix
for tool in ffmpeg ffprobe hyperfine; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install ffmpeg hyperfine)"; exit 1; }
done
cores=$(nproc)
work=$(mktemp -d /tmp/quarrix-bench-gif-XXXXXX)
trap 'rm -rf "$work/runs"' EXIT
mkdir -p "$work/clips" "$work/songs" "$work/frames"

gif_filter="fps=10,scale=320:-1:flags=lanczos,split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=dither=bayer:bayer_scale=5:diff_mode=rectangle"
encode() {  # encode OUTPUT INPUT-AND-FILTER-OPTIONS…: 10 s of H.264 as a camera would store it
  local output=$1; shift
  ffmpeg -nostdin -v error -y "$@" -t 10 -c:v libx264 -crf 18 -pix_fmt yuv420p "$output"
}
# A still frame of test pattern with an orange square gliding over it.
encode "$work/clips/still.mp4" -f lavfi -i "testsrc2=size=1280x720:rate=30" -f lavfi -i "color=c=orange:size=120x120:rate=30" \
  -filter_complex "[0]trim=end_frame=1,loop=loop=-1:size=1,setpts=N/30/TB[bg];[bg][1]overlay=x='100+t*90':y='300+120*sin(t*2)':shortest=1"
# A camera pan over a picture twice the frame's size.
ffmpeg -nostdin -v error -y -f lavfi -i "mandelbrot=size=2560x1440:rate=1" -frames:v 1 "$work/big.png"
encode "$work/clips/pan.mp4" -loop 1 -framerate 30 -i "$work/big.png" -vf "crop=1280:720:x='t*120':y='t*60'"
# Moving gradients under sharp moving detail.
encode "$work/clips/gradients.mp4" -f lavfi -i "gradients=size=1280x720:rate=30:speed=0.02:seed=1" \
  -f lavfi -i "testsrc2=size=1280x720:rate=30" -filter_complex "[0][1]blend=all_mode=average"
for clip in "$work"/clips/*.mp4; do
  name=$(basename "$clip" .mp4)
  # The frames a perfect GIF would hold, at the same size without a palette, once for each way
  # of picking and scaling them: Quarrix takes the frame at exactly i ÷ 10 s (every third one of
  # 30 fps) and scales it bicubic, ffmpeg's fps filter takes about one source frame later and
  # the recipe scales lanczos. Each GIF is compared with its own frames, so the SSIM measures
  # the palette, not the choice of frames.
  ffmpeg -nostdin -v error -y -i "$clip" -vf "select=not(mod(n\,3)),setpts=N/10/TB,scale=320:-2:flags=bicubic" \
    -c:v ffv1 "$work/frames/$name.exact.mkv"
  ffmpeg -nostdin -v error -y -i "$clip" -vf "fps=10,scale=320:-2:flags=lanczos" -c:v ffv1 "$work/frames/$name.fps.mkv"
done
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=500x500" -frames:v 1 "$work/cover.png"
for n in $(seq 1 "$songs"); do
  i=$(printf %02d "$n")
  ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=$((200 + n * 7)):duration=180" -i "$work/cover.png" \
    -map 0 -map 1 -c:a libmp3lame -b:a 192k -c:v png -disposition:v attached_pic "$work/songs/song$i.mp3"
done

mkdir -p "$work/runs"
fresh() {  # a new folder holding the sources of one kind (hard links: collection skips symbolic ones)
  local folder; folder=$(mktemp -d "$work/runs/XXXXXX")
  ln "$work/$1"/* "$folder/"
  echo "$folder"
}
run_quarrix_gif() { "$quarrix" --cli video-to-gif --fps 10 --width 320 "$(fresh clips)" >/dev/null 2>&1; }
run_ffmpeg_gif() {
  local f; f=$(fresh clips)
  ls "$f"/*.mp4 | xargs -P "$cores" -I{} ffmpeg -nostdin -v error -i {} -vf "$gif_filter" {}.gif
}
run_quarrix_mp4() { "$quarrix" --cli audio-to-mp4 --bitrate 192 "$(fresh songs)" >/dev/null 2>&1; }
run_ffmpeg_mp4() {
  local f; f=$(fresh songs)
  ls "$f"/*.mp3 | xargs -P "$cores" -I{} ffmpeg -nostdin -v error -loop 1 -r 1 -i "$work/cover.png" -i {} \
    -map 0:v -map 1:a -vf scale=720:720 -c:v libx264 -tune stillimage -pix_fmt yuv420p -c:a aac -b:a 192k \
    -shortest -fflags +shortest -max_interleave_delta 100M {}.mp4
}
export -f fresh run_quarrix_gif run_ffmpeg_gif run_quarrix_mp4 run_ffmpeg_mp4
export quarrix work cores gif_filter

# video-to-gif interleaved, ours right beside the reference, so a machine shared with other work
# weighs on both alike; wall and CPU (user + system) of each run.
timed() {  # timed LABEL FUNCTION: appends "LABEL wall cpu" to the times
  /usr/bin/time -o "$work/one.time" -f "%e %U %S" bash -c "$2"
  read -r wall user system < "$work/one.time"
  echo "$1 $wall $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')" >> "$work/gif.times"
}
: > "$work/gif.times"
run_quarrix_gif; run_ffmpeg_gif  # warm-up
for run in $(seq 1 "$runs"); do
  timed quarrix run_quarrix_gif
  timed ffmpeg run_ffmpeg_gif
done
python3 - "$work/gif.times" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    tool, wall, cpu = line.split()
    times.setdefault(tool, []).append((float(wall), float(cpu)))
median = lambda tool, i: statistics.median(t[i] for t in times[tool])
pairs = " ".join(f"{a[0] / b[0]:.2f}" for a, b in zip(times["quarrix"], times["ffmpeg"]))
print(f"video-to-gif, three 10 s 720p clips: quarrix {median('quarrix', 0):.2f} s (CPU {median('quarrix', 1):.2f} s) · "
      f"ffmpeg palettegen + paletteuse {median('ffmpeg', 0):.2f} s (CPU {median('ffmpeg', 1):.2f} s) · "
      f"ratio ×{median('quarrix', 0) / median('ffmpeg', 0):.2f} (target ≤ 1.0; run by run: {pairs}), "
      f"CPU ×{median('quarrix', 1) / median('ffmpeg', 1):.2f}")
PY
hyperfine --shell bash --warmup 1 --runs "$runs" --export-markdown "$work/mp4.md" --export-json "$work/mp4.json" \
  -n quarrix-audio-to-mp4 run_quarrix_mp4 -n ffmpeg-stillimage run_ffmpeg_mp4
python3 - "$work/mp4.json" <<'PY'
import json, sys
ours, theirs = json.load(open(sys.argv[1]))["results"]
cpu = lambda r: r["user"] + r["system"]
print(f"{ours['command']}: {ours['median']:.2f} s (CPU {cpu(ours):.2f} s) · {theirs['command']}: {theirs['median']:.2f} s "
      f"(CPU {cpu(theirs):.2f} s) · ratio ×{ours['median'] / theirs['median']:.2f}, CPU ×{cpu(ours) / cpu(theirs):.2f}")
PY

# One more run each for memory, sizes and quality.
ours=$(fresh clips)
theirs=$(fresh clips)
# time writes to its own file: the tool's output is silenced, its report must not be.
/usr/bin/time -o "$work/peak.txt" -f "quarrix video-to-gif peak %M KB" "$quarrix" --cli video-to-gif --fps 10 --width 320 \
  "$ours" >/dev/null 2>&1
cat "$work/peak.txt"
/usr/bin/time -f "ffmpeg palettegen peak %M KB (one clip)" ffmpeg -nostdin -v error -i "$work/clips/still.mp4" \
  -vf "$gif_filter" "$work/one.gif"
for clip in "$theirs"/*.mp4; do
  ffmpeg -nostdin -v error -i "$clip" -vf "$gif_filter" "${clip%.mp4}.gif"
done
ssim() {  # mean SSIM of a GIF's frames against the palette-free frames
  ffmpeg -nostdin -i "$1" -i "$2" -lavfi "[0]format=rgb24[a];[1]format=rgb24[b];[a][b]ssim" -f null - 2>&1 |
    grep -o 'All:[0-9.]*' | cut -d: -f2
}
echo "clip        quarrix size  ffmpeg size  size ratio  quarrix SSIM  ffmpeg SSIM"
for clip in "$work"/clips/*.mp4; do
  name=$(basename "$clip" .mp4)
  ours_size=$(stat -c %s "$ours/$name.gif")
  theirs_size=$(stat -c %s "$theirs/$name.gif")
  printf "%-10s  %10s B  %9s B  %10s  %-12s  %s\n" "$name" "$ours_size" "$theirs_size" \
    "$(awk -v a="$ours_size" -v b="$theirs_size" 'BEGIN { printf "%.2f", a / b }')" \
    "$(ssim "$ours/$name.gif" "$work/frames/$name.exact.mkv")" "$(ssim "$theirs/$name.gif" "$work/frames/$name.fps.mkv")"
done

videos=$(fresh songs)
stills=$(fresh songs)
"$quarrix" --cli audio-to-mp4 --bitrate 192 "$videos" >/dev/null 2>&1
run_ffmpeg_mp4_in() {
  ls "$1"/*.mp3 | xargs -P "$cores" -I{} ffmpeg -nostdin -v error -loop 1 -r 1 -i "$work/cover.png" -i {} \
    -map 0:v -map 1:a -vf scale=720:720 -c:v libx264 -tune stillimage -pix_fmt yuv420p -c:a aac -b:a 192k \
    -shortest -fflags +shortest -max_interleave_delta 100M {}.mp4
}
run_ffmpeg_mp4_in "$stills"
echo "sizes: quarrix $(du -ch "$videos"/*.mp4 | tail -1 | cut -f1) · ffmpeg $(du -ch "$stills"/*.mp4 | tail -1 | cut -f1)"
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
for song in "$work"/songs/*.mp3; do
  name=$(basename "$song" .mp3)
  echo "$name: sound $(duration "$song") s · quarrix $(duration "$videos/$name.mp4") s · ffmpeg $(duration "$stills/$name.mp3.mp4") s"
done
echo "results in $work (gif.times, mp4.md)"
