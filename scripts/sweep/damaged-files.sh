#!/usr/bin/env bash
# Runs every command-line tool over a corpus of damaged and valid files and reports crashes,
# hangs, leftovers and changed sources. Not part of the test suite: run it by hand, ideally
# against a sanitizer build:
#
#   cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
#     -DCMAKE_CXX_FLAGS='-fsanitize=address,undefined -fno-omit-frame-pointer' && cmake --build build-asan
#   bash scripts/sweep/damaged-files.sh build-asan/quarrix
#
# Exit status 0 when every tool ended every run with 0, 1 or 2 within the time limit and left
# nothing behind.
set -uo pipefail
binary="$(realpath "${1:-build/quarrix}")"
limit="${SWEEP_SECONDS:-60}"
work="$(mktemp -d /tmp/quarrix-sweep-XXXXXX)"
corpus="$work/corpus"
mkdir -p "$corpus/valid" "$corpus/damaged"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

quiet() { "$@" >/dev/null 2>&1; }

# Valid sources, small.
v="$corpus/valid"
quiet ffmpeg -nostdin -y -f lavfi -i testsrc=size=64x48:rate=10 -frames:v 1 "$v/picture.png"
quiet vips copy "$v/picture.png" "$v/picture.jpg"
quiet vips copy "$v/picture.png" "$v/picture.webp"
quiet vips copy "$v/picture.png" "$v/picture.tif"
quiet vips copy "$v/picture.png" "$v/picture.gif"
quiet vips copy "$v/picture.png" "$v/picture.heic"
quiet convert "$v/picture.png" "$v/picture.bmp"
quiet ffmpeg -nostdin -y -f lavfi -i testsrc=size=64x48:rate=10 -t 1 "$v/animated.gif"
quiet ffmpeg -nostdin -y -f lavfi -i testsrc=size=128x96:rate=25 -f lavfi -i sine=duration=2 -t 2 \
  -pix_fmt yuv420p -c:v libx264 -c:a aac "$v/clip.mp4"
quiet ffmpeg -nostdin -y -i "$v/clip.mp4" -c copy "$v/clip.mkv"
quiet ffmpeg -nostdin -y -i "$v/clip.mp4" -c copy "$v/clip.mov"
quiet ffmpeg -nostdin -y -f lavfi -i sine=duration=2 "$v/tone.wav"
quiet ffmpeg -nostdin -y -i "$v/tone.wav" "$v/tone.mp3"
quiet ffmpeg -nostdin -y -i "$v/tone.wav" "$v/tone.flac"
quiet ffmpeg -nostdin -y -i "$v/tone.wav" -c:a aac "$v/tone.m4a"
quiet ffmpeg -nostdin -y -i "$v/tone.wav" "$v/tone.aiff"
quiet "$binary" --cli images-to-pdf "$v/picture.png" && mv "$v/picture.pdf" "$v/document.pdf"
printf '# Title\n\n- one\n- two\n\n[link](http://example.com) **bold**\n' >"$v/notes.md"
printf '<html><body><h1>Title</h1><ul><li>one</li></ul><table><tr><td>a</td></tr></table></body></html>' >"$v/page.html"
printf '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30"><rect width="40" height="30" fill="red"/></svg>' >"$v/drawing.svg"
printf '{"v":"5.7.0","fr":30,"ip":0,"op":30,"w":100,"h":100,"layers":[{"ty":4,"ip":0,"op":30,"ks":{},"shapes":[]}],"assets":[]}' >"$v/animation.json"
(cd "$work" && cp "$v/animation.json" animation.json && printf '{"version":"1.0","animations":[{"id":"animation"}]}' >manifest.json \
  && mkdir -p animations && cp animation.json animations/ && quiet zip -q "$v/animation.lottie" manifest.json animations/animation.json)

# Damaged variants of each: empty, random bytes, cut in half, a run of flipped bytes in the
# middle, and the first 64 bytes alone (a header that promises more).
d="$corpus/damaged"
for file in "$v"/*; do
  name="$(basename "$file")"; stem="${name%.*}"; ext="${name##*.}"
  size=$(stat -c %s "$file")
  : >"$d/$stem-empty.$ext"
  head -c 4096 /dev/urandom >"$d/$stem-random.$ext"
  head -c $((size / 2)) "$file" >"$d/$stem-half.$ext"
  head -c 64 "$file" >"$d/$stem-header.$ext"
  cp "$file" "$d/$stem-flipped.$ext"
  printf '\xff\x00\xff\x00\xde\xad\xbe\xef\xff\x00\xff\x00\xde\xad\xbe\xef' |
    dd of="$d/$stem-flipped.$ext" bs=1 seek=$((size / 2)) conv=notrunc status=none
done
# Shapes known to hurt: a PDF whose page tree claims two billion pages, a page-tree loop,
# a stream whose length refers to its own object, deep nesting in Markdown and HTML.
printf '%%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 2000000000>>endobj\n3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]>>endobj\ntrailer<</Root 1 0 R>>\n%%%%EOF\n' >"$d/claims-count.pdf"
printf '%%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[2 0 R]/Count 1>>endobj\ntrailer<</Root 1 0 R>>\n%%%%EOF\n' >"$d/page-loop.pdf"
printf '%%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Contents 4 0 R>>endobj\n4 0 obj<</Length 4 0 R>>stream\nq Q\nendstream endobj\ntrailer<</Root 1 0 R>>\n%%%%EOF\n' >"$d/self-length.pdf"
python3 -c "print(''.join('  ' * i + '- x\n' for i in range(3000)))" >"$d/nested-list.md"
python3 -c "print('[' * 20000 + 'x' + '](' * 20000)" >"$d/brackets.md"
python3 -c "print('<div>' * 20000 + 'x')" >"$d/nested.html"

find "$corpus" -type f -exec sha256sum {} + | sort >"$work/before.sha"

tools=$("$binary" --cli 2>/dev/null | sed -n 's/^Tools: //p' | tr -d ',')
problems=0
report() { echo "PROBLEM $*"; problems=$((problems + 1)); }
for tool in $tools; do
  out="$work/out-$tool"
  mkdir -p "$out"
  extra=()
  case "$tool" in
    protect-pdf) extra=(--password sweep) ;;
  esac
  started=$(date +%s)
  timeout --kill-after=5 "$limit" "$binary" --cli "$tool" "${extra[@]}" "$corpus" --out "$out" \
    >"$work/$tool.out" 2>"$work/$tool.err"
  status=$?
  seconds=$(( $(date +%s) - started ))
  case $status in
    0|1|2) ;;
    124|137) report "$tool: no end within ${limit}s" ;;
    *) report "$tool: exit status $status" ;;
  esac
  grep -q 'ERROR: AddressSanitizer\|runtime error:' "$work/$tool.err" && report "$tool: sanitizer report (see $work/$tool.err)"
  leftovers=$(find "$corpus" "$out" -name '.quarrix-*' | head -3)
  [ -n "$leftovers" ] && report "$tool: leftovers $leftovers"
  printf '%-16s status %-3s %3ss  %s done, %s skipped, %s failed\n' "$tool" "$status" "$seconds" \
    "$(grep -c '^✓' "$work/$tool.out")" "$(grep -c '^–' "$work/$tool.out")" "$(grep -c '^✗' "$work/$tool.out")"
done
find "$corpus" -type f -exec sha256sum {} + | sort >"$work/after.sha"
cmp -s "$work/before.sha" "$work/after.sha" || report "a source changed: diff $work/before.sha $work/after.sha"
echo "Messages seen on failed files:"
cat "$work"/*.out | grep '^✗' | sed 's/^✗ [^:]*: //' | sort | uniq -c | sort -rn | head -40
echo "$problems problems; the runs are in $work"
[ "$problems" -eq 0 ]
