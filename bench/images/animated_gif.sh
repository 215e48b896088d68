#!/usr/bin/env bash
# Animated GIF output sizes of the image tools beside gifsicle -O3 doing the same change:
#   rotate right  vs  gifsicle --rotate-90 -O3        flip ↔    vs  gifsicle --flip-horizontal -O3
#   strip         vs  gifsicle --no-comments --no-extensions -O3
#   resize 50 %   vs  gifsicle --scale 0.5 -O3        compress (GIF)  vs  gifsicle -O3
# over three kinds of source: a spinner on a transparent background (ImageMagick, 12 frames), a
# cartoon of flat shapes moving over a still background (ImageMagick, 40 frames, optimised by
# ImageMagick as such files usually are) and a busy video clip (ffmpeg with its own palette,
# 100 frames). Prints bytes, each output's size as a share of its source, and the ratio to
# gifsicle (the targets: rotate, flip and strip at most the source; compress within ±10 % of
# gifsicle -O3).
#   bash bench/images/animated_gif.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
quarrix=$(cd "$build" && pwd)/quarrix
magick=/usr/bin/convert  # ImageMagick's own: /usr/local/bin may hold a stand-in
for tool in gifsicle ffmpeg "$magick"; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install gifsicle ffmpeg imagemagick)"; exit 1; }
done
work=$(mktemp -d /tmp/quarrix-bench-animated-gif-XXXXXX)
mkdir -p "$work/sources"

# A spinner: eight dots round a circle, the lit one going round, on transparent.
frames=()
for n in $(seq 0 11); do
  draw=()
  for d in $(seq 0 7); do
    angle=$(python3 -c "import math; print(math.radians($d * 45))")
    x=$(python3 -c "import math; print(round(32 + 22 * math.cos($angle)))")
    y=$(python3 -c "import math; print(round(32 + 22 * math.sin($angle)))")
    shade=$(( (d - n % 8 + 8) % 8 * 28 + 40 ))
    draw+=(-fill "rgb($shade,$shade,$shade)" -draw "circle $x,$y $((x + 5)),$y")
  done
  "$magick" -size 64x64 xc:none "${draw[@]}" "$work/spin$n.png"
  frames+=("$work/spin$n.png")
done
"$magick" -delay 8 -dispose background "${frames[@]}" -loop 0 "$work/sources/spinner.gif"

# A cartoon: three flat shapes crossing a still striped background.
frames=()
for n in $(seq 0 39); do
  "$magick" -size 240x160 xc:'#f3e9d2' -fill '#c9e4ca' -draw "rectangle 0,110 240,160" \
    -fill '#e63946' -draw "circle $((20 + n * 5)),60 $((40 + n * 5)),60" \
    -fill '#1d3557' -draw "rectangle $((200 - n * 4)),90 $((230 - n * 4)),120" \
    -fill '#f4a261' -draw "polygon 120,$((20 + n)) 140,$((50 + n)) 100,$((50 + n))" "$work/cartoon$n.png"
  frames+=("$work/cartoon$n.png")
done
"$magick" -delay 5 "${frames[@]}" -layers Optimize -loop 0 "$work/sources/cartoon.gif"

# A busy clip, as ffmpeg's usual recipe makes it.
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=320x240:rate=10:duration=10" \
  -vf "split[a][b];[a]palettegen[p];[b][p]paletteuse" "$work/sources/clip.gif"

rm -f "$work"/spin*.png "$work"/cartoon*.png
printf '%-8s %-9s %9s %9s %8s %9s %8s\n' source tool source quarrix '÷source' gifsicle '÷gifsicle'
for source in "$work"/sources/*.gif; do
  name=$(basename "$source" .gif)
  bytes=$(stat -c %s "$source")
  for tool in rotate flip strip resize compress; do
    out=$(mktemp -d "$work/run-XXXXXX")
    case $tool in
      rotate) "$quarrix" --cli rotate --rotate right --out "$out" "$source" >/dev/null 2>&1
              gifsicle --rotate-90 -O3 "$source" -o "$out/gifsicle.gif" ;;
      flip) "$quarrix" --cli rotate --rotate flipH --out "$out" "$source" >/dev/null 2>&1
            gifsicle --flip-horizontal -O3 "$source" -o "$out/gifsicle.gif" ;;
      strip) "$quarrix" --cli strip-metadata --out "$out" "$source" >/dev/null 2>&1
             gifsicle --no-comments --no-extensions -O3 "$source" -o "$out/gifsicle.gif" ;;
      resize) "$quarrix" --cli resize --percent 50 --out "$out" "$source" >/dev/null 2>&1
              gifsicle --scale 0.5 -O3 "$source" -o "$out/gifsicle.gif" ;;
      compress) "$quarrix" --cli compress --format gif --out "$out" "$source" >/dev/null 2>&1
                gifsicle -O3 "$source" -o "$out/gifsicle.gif" ;;
    esac
    ours=$(find "$out" -name '*.gif' ! -name gifsicle.gif -printf '%s\n' | head -1)
    theirs=$(stat -c %s "$out/gifsicle.gif")
    python3 -c "import sys; s,t,a,b,c=sys.argv[1:]; a,b,c=int(a),int(b or 0),int(c); \
print(f'{s:8} {t:9} {a:9} {b:9} {b/a:8.2f} {c:9} {b/c:8.2f}')" "$name" "$tool" "$bytes" "${ours:-0}" "$theirs"
  done
done
echo "sources and outputs in $work"
