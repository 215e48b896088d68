#!/usr/bin/env bash
# Runs every command-line tool over a corpus of damaged and valid files and reports crashes,
# hangs, leftovers and changed sources. Not part of the test suite: run it by hand, ideally
# against a sanitizer build:
#
#   cmake -S . -B build-asan -G Ninja -DQUARRIX_SANITIZE=ON && cmake --build build-asan
#   bash scripts/sweep/damaged-files.sh build-asan/quarrix
#
# Exit status 0 when every tool ended every run with 0, 1 or 2 within the time limit, left
# nothing behind (no hidden staging folder or write file, no helper process, nothing in its
# temporary folder), and gave no false success: a ✓ for a file that can't yield a whole result
# (empty, a video cut to a tenth, a PDF naming one page a million times, a source cut while it
# was read), or a result that carries a file it must not read; and no damaged source reported as
# a result that couldn't be saved.
set -uo pipefail
binary="$(realpath "${1:-build/quarrix}")"
limit="${SWEEP_SECONDS:-60}"
# Under AddressSanitizer code runs two to three times slower and the tests' limits triple
# (cmake/QuarrixTest.cmake); this one does too, or a slow tool there reads as a hang.
if [ -z "${SWEEP_SECONDS:-}" ] && readelf --dyn-syms "$binary" 2>/dev/null | grep -q '__asan_init'; then
  limit=$((limit * 3))
fi
work="$(mktemp -d /tmp/quarrix-sweep-XXXXXX)"
corpus="$work/corpus"
mkdir -p "$corpus/valid" "$corpus/damaged" "$work/tmp"
# The program's own temporary folders (helper profiles, private copies) land here, where a
# leftover can be told from another program's.
export TMPDIR="$work/tmp"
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
# A PDF of 6 MB whose page tree names one page a million times.
python3 - "$d/million-pages.pdf" <<'PYTHON'
import sys
kids = ' '.join(['3 0 R'] * 1_000_000)
with open(sys.argv[1], 'w') as out:
    out.write('%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n'
              f'2 0 obj<</Type/Pages/Kids[{kids}]/Count 1000000>>endobj\n'
              '3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]>>endobj\n'
              'trailer<</Root 1 0 R>>\n%%EOF\n')
PYTHON
# An SVG that would pull the text file beside it into its picture.
mkdir -p "$d/xinclude"
printf 'MMMMMMMMMMMM' >"$d/xinclude/secret.txt"
printf '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xi="http://www.w3.org/2001/XInclude" width="200" height="40"><text x="0" y="35" font-size="36" fill="black"><xi:include href="secret.txt" parse="text"/></text></svg>' \
  >"$d/xinclude/xinclude.svg"
# A 20 s video cut at a tenth, half and nine tenths, in a container that stays readable when cut
# and in an MP4 whose index comes first.
quiet ffmpeg -nostdin -y -f lavfi -i testsrc=size=128x96:rate=25:duration=20 -f lavfi -i sine=duration=20 \
  -pix_fmt yuv420p -c:v libx264 -c:a aac "$work/long.mkv"
quiet ffmpeg -nostdin -y -i "$work/long.mkv" -c copy -movflags +faststart "$work/long.mp4"
for ext in mkv mp4; do
  size=$(stat -c %s "$work/long.$ext")
  for percent in 10 50 90; do head -c $((size * percent / 100)) "$work/long.$ext" >"$d/cut$percent.$ext"; done
done
# Random bytes named as a Word 97 document.
head -c 8192 /dev/urandom >"$d/memo-random.doc"

# ---- False successes of the batch tools: an owner-only PDF, sound cut short, a picture bomb ----
# A PDF anyone may open but only its owner may print or change (AES-256 and RC4-128): every PDF
# tool must write a whole copy (and say when it drops the protection) or fail.
quiet qpdf --encrypt '' ownerpw 256 --print=none --modify=none -- "$v/document.pdf" "$v/owner-only.pdf"
quiet qpdf --allow-weak-crypto --encrypt '' ownerpw 128 --use-aes=n --print=none --modify=none -- \
  "$v/document.pdf" "$v/owner-only-rc4.pdf"
# Sound whose header states 3 s, cut to a tenth of its bytes.
quiet ffmpeg -nostdin -y -f lavfi -i sine=duration=3 "$work/tone3.wav"
quiet ffmpeg -nostdin -y -i "$work/tone3.wav" "$work/tone3.aiff"
for ext in wav aiff; do
  head -c $(( $(stat -c %s "$work/tone3.$ext") / 10 )) "$work/tone3.$ext" >"$d/cut10-tone.$ext"
done
# A grey PNG of some 400 KB that claims 20000 × 20000 pixels (rows of zeros).
python3 - "$d/bomb-20k.png" <<'PYTHON'
import struct, sys, zlib
side = 20000
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
packer = zlib.compressobj(9)
rows = b''.join(packer.compress(b'\0' * (side + 1)) for _ in range(side)) + packer.flush()
with open(sys.argv[1], 'wb') as out:
    out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', side, side, 8, 0, 0, 0, 0))
              + chunk(b'IDAT', rows) + chunk(b'IEND', b''))
PYTHON
# ---- end of the batch tools' shapes ----

# ---- Encrypted PDFs cut before their trailer -------------------------------------------------
# A PDF anyone may open but only its owner may change (AES-128, RC4-40, and AES-128 with its
# streams stored uncompressed), cut at 97 %: the trailer that names the encryption is gone, and a
# repair that reads the streams as plain gives blank pages. Every PDF tool must fail it.
python3 - "$work/text.pdf" <<'PYTHON'
import sys
def stream(text):
    return f"<< /Length {len(text)} >>\nstream\n{text}\nendstream"
objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 7 0 R >> >> >>",
           stream("BT /F1 24 Tf 72 700 Td (First page words) Tj ET"),
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R /Resources << /Font << /F1 7 0 R >> >> >>",
           stream("BT /F1 24 Tf 72 700 Td (Second page words) Tj ET"),
           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
out, offsets = "%PDF-1.4\n", []
for number, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += f"{number} 0 obj\n{body}\nendobj\n"
table = len(out)
out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n" + "".join(f"{o:010d} 00000 n \n" for o in offsets)
out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{table}\n%%EOF\n"
open(sys.argv[1], "w").write(out)
PYTHON
quiet qpdf --allow-weak-crypto --encrypt '' ownerpw 128 --use-aes=y -- "$work/text.pdf" "$work/aes128.pdf"
quiet qpdf --allow-weak-crypto --encrypt '' ownerpw 40 -- "$work/text.pdf" "$work/rc4-40.pdf"
quiet qpdf --allow-weak-crypto --encrypt '' ownerpw 128 --use-aes=y -- --stream-data=uncompress "$work/text.pdf" \
  "$work/aes128-raw.pdf"
for name in aes128 rc4-40 aes128-raw; do
  head -c $(( $(stat -c %s "$work/$name.pdf") * 97 / 100 )) "$work/$name.pdf" >"$d/cut97-$name.pdf"
done
# ---- end of the encrypted PDFs cut before their trailer ----

# ---- Markdown's shapes: a picture named as a page, Word documents that unpack to gigabytes or
# nest deeper than any real one ----
cp "$v/picture.png" "$d/picture-as-page.html"
python3 - "$d" <<'PYTHON'
import struct, sys, zipfile, zlib
folder = sys.argv[1]
# A stored document.xml that declares 3 GB: refused before anything is inflated.
name, data, declared = b'word/document.xml', b'<w:document/>', 3_000_000_000
crc = zlib.crc32(data) & 0xffffffff
local = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 0, 0, 0, crc, len(data), declared, len(name), 0) + name + data
central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 0, 0, 0, crc, len(data), declared, len(name), 0, 0, 0, 0,
                      0o100644 << 16, 0) + name
end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, 1, len(central), len(local), 0)
with open(f'{folder}/unpacks-to-gigabytes.docx', 'wb') as out:
    out.write(local + central + end)
with zipfile.ZipFile(f'{folder}/nested-deeply.docx', 'w') as package:
    package.writestr('word/document.xml', '<w:document><w:body>' + '<w:p>' * 5000 + '</w:body></w:document>')
PYTHON
mustNotSucceedMarkdown='(^|/)picture-as-page\.html|(^|/)unpacks-to-gigabytes\.docx|(^|/)nested-deeply\.docx'
# ---- end of Markdown's shapes ----

find "$corpus" -type f -exec sha256sum {} + | sort >"$work/before.sha"

tools=$("$binary" --cli 2>/dev/null | sed -n 's/^Tools: //p' | tr -d ',')
problems=0
falseSuccesses=0
leaks=0
slowRuns=0
report() { echo "PROBLEM $*"; problems=$((problems + 1)); }
falseSuccess() { report "false success: $*"; falseSuccesses=$((falseSuccesses + 1)); }
leak() { report "leak: $*"; leaks=$((leaks + 1)); }

# Our helper processes still running: any process whose command line names this run's folders,
# and the SVG renderer beside the program (it is told its files over a socket, not by name).
helpersLeft() { pgrep -f -- "$work|^$(dirname "$binary")/quarrix-svg-renderer" | grep -vx "$$" | head -3 | tr '\n' ' '; }

# Leftovers of one run: hidden staging folders and write files beside the files, anything in
# the temporary folder, helper processes.
checkLeaks() {
  local label="$1" found
  found=$(find "$corpus" "$work"/out-* -name '.quarrix-*' 2>/dev/null | head -3)
  [ -n "$found" ] && leak "$label: leftovers $found"
  found=$(find "$TMPDIR" -mindepth 1 2>/dev/null | head -3)
  [ -n "$found" ] && leak "$label: left in the temporary folder: $found"
  found=$(helpersLeft)
  [ -n "$found" ] && leak "$label: helper processes still running: $found"
}

# Files that can yield no whole result, whichever tool takes them.
# Names are shown from the folder given (damaged/cut10.mkv), so a name's start is after a slash.
mustNotSucceed='-empty\.|(^|/)cut10\.|(^|/)cut10-tone\.|(^|/)million-pages\.pdf|(^|/)memo-random\.doc'
mustNotSucceed="$mustNotSucceed|$mustNotSucceedMarkdown"
checkResults() {
  local tool="$1" output="$2" line name
  while IFS= read -r line; do
    name="${line#✓ }"; name="${name%% → *}"
    if printf '%s' "$name" | grep -Eq -- "$mustNotSucceed"; then falseSuccess "$tool: $line"; fi
  done < <(grep '^✓' "$output")
  grep '^✗' "$output" | grep -q '\.quarrix-' && report "$tool: a message names a staging path: $(grep '^✗.*\.quarrix-' "$output" | head -1)"
  # The output folder has room: a damaged source that fails must fail as unreadable, never as a
  # result that couldn't be saved.
  grep -q '^✗ damaged/[^:]*: Couldn’t save' "$output" &&
    report "$tool: a damaged source reported as a failed save: $(grep '^✗ damaged/[^:]*: Couldn’t save' "$output" | head -1)"
}

# The frames of a GIF that differ from the one before: a clip whose pictures broke off shows
# its last picture frozen for the rest.
distinctFrames() {
  ffmpeg -nostdin -v error -i "$1" -f framemd5 - 2>/dev/null | grep -v '^#' | awk -F, '{print $6}' | uniq | wc -l
}
totalFrames() { ffmpeg -nostdin -v error -i "$1" -f framemd5 - 2>/dev/null | grep -vc '^#'; }
videoSeconds() {
  ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$1" 2>/dev/null | head -1
}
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
    124|137) report "$tool: no end within ${limit}s"; slowRuns=$((slowRuns + 1)) ;;
    *) report "$tool: exit status $status" ;;
  esac
  grep -q 'ERROR: AddressSanitizer\|runtime error:' "$work/$tool.err" && report "$tool: sanitizer report (see $work/$tool.err)"
  sleep 1  # a helper killed with the run may take a moment to go
  checkLeaks "$tool"
  checkResults "$tool" "$work/$tool.out"
  printf '%-16s status %-3s %3ss  %s done, %s skipped, %s failed\n' "$tool" "$status" "$seconds" \
    "$(grep -c '^✓' "$work/$tool.out")" "$(grep -c '^–' "$work/$tool.out")" "$(grep -c '^✗' "$work/$tool.out")"
done
# What the PDF tools made of the owner-only PDFs: every PDF whole, and a result that dropped the
# protection saying so.
while IFS= read -r pdf; do
  # protect-pdf's copies open with the sweep's password only.
  qpdf --check "$pdf" >/dev/null 2>&1 || qpdf --password=sweep --check "$pdf" >/dev/null 2>&1 ||
    falseSuccess "a broken PDF from an owner-only source: $pdf"
done < <(find "$work"/out-* -path '*owner-only*' -name '*.pdf' 2>/dev/null)
while IFS= read -r line; do
  falseSuccess "protection dropped without a word: $line"
done < <(cat "$work/split-pdf.out" "$work/pdf-to-images.out" 2>/dev/null | grep -E '^✓ (.*/)?owner-only' | grep -v 'password protection')
# ---- The cut encrypted PDFs and names that aren't there -------------------------------------
# No tool may report a cut encrypted PDF done (a merge names it among what it skipped).
while IFS= read -r line; do
  falseSuccess "a cut encrypted PDF: $line"
done < <(cat "$work"/*.out 2>/dev/null | grep -E '^✓ (.*/)?cut97-')
# A file named on the command line that isn't there fails on its line, and the others still run;
# a misspelt option is a usage error that writes nothing.
names="$work/names"
mkdir -p "$names"
cp "$v/document.pdf" "$v/picture.png" "$names/"
timeout --kill-after=5 "$limit" "$binary" --cli merge-pdfs "$names/document.pdf" "$names/missing.pdf" \
  >"$work/names-missing.out" 2>&1
status=$?
{ [ "$status" -eq 2 ] && grep -q '^✗ missing\.pdf: ' "$work/names-missing.out"; } ||
  falseSuccess "merge-pdfs with a missing file: status $status, $(grep -E '^(✓|✗)' "$work/names-missing.out" | tr '\n' ' ')"
rm -f "$names/document 2.pdf"
timeout --kill-after=5 "$limit" "$binary" --cli resize --sise 100 "$names/picture.png" >"$work/names-option.out" 2>&1
status=$?
[ "$status" -eq 64 ] && [ "$(ls "$names" | wc -l)" -eq 2 ] ||
  falseSuccess "resize with a misspelt option: status $status, $(head -1 "$work/names-option.out")"
checkLeaks "names that aren't there"
printf '%-16s a missing file and a misspelt option: %s\n' command-line "$(head -1 "$work/names-missing.out")"
# ---- end of the cut encrypted PDFs and names that aren't there ----

# The SVG drawn beside its text file: its picture must stay empty, its PDF hold no text.
for png in "$work"/out-export-svg/xinclude*.png; do
  [ -f "$png" ] || continue
  [ "$(vips max "$png" 2>/dev/null)" = "0.000000" ] || [ "$(vips max "$png" 2>/dev/null)" = "0" ] ||
    falseSuccess "export-svg: $png shows the text file beside its drawing"
done
timeout "$limit" "$binary" --cli export-svg --svg-format pdf "$d/xinclude" --out "$work/out-svg-pdf" >/dev/null 2>&1
pdftotext "$work/out-svg-pdf/xinclude.pdf" - 2>/dev/null | grep -q MMMM &&
  falseSuccess "export-svg: the PDF holds the text file beside its drawing"

# A source cut short while it is read: it must fail, or its result must really hold the video.
truncated="$work/truncated"
mkdir -p "$truncated"
quiet ffmpeg -nostdin -y -f lavfi -i testsrc=size=640x360:rate=25:duration=20 -f lavfi -i sine=duration=20 \
  -pix_fmt yuv420p -c:v libx264 -preset ultrafast -c:a aac -movflags +faststart "$work/clip20.mp4"
for run in "compress-video mov" "video-to-gif mov"; do
  set -- $run
  tool=$1; source="$truncated/clip.$2"; out="$work/out-truncated-$tool"
  cp "$work/clip20.mp4" "$source"
  mkdir -p "$out"
  timeout --kill-after=5 "$limit" "$binary" --cli "$tool" "$source" --out "$out" >"$work/truncated-$tool.out" 2>&1 &
  pid=$!
  # Cut once the result is being written, that is while the source is read.
  for _ in $(seq 1 200); do
    find "$out" -maxdepth 1 -name '.quarrix-staging-*' | grep -q . && break
    sleep 0.05
  done
  truncate -s $(( $(stat -c %s "$source") * 4 / 10 )) "$source"
  wait "$pid"
  status=$?
  [ "$status" -eq 124 ] && { report "$tool on a source cut while read: no end within ${limit}s"; slowRuns=$((slowRuns + 1)); }
  sleep 1
  checkLeaks "$tool on a source cut while read"
  printf '%-16s a source cut while read: %s\n' "$tool" "$(grep -E '^(✓|✗|–)' "$work/truncated-$tool.out")"
  for result in "$out"/*; do
    [ -f "$result" ] || continue
    case "$result" in
      *.gif)
        total=$(totalFrames "$result"); distinct=$(distinctFrames "$result")
        [ "$distinct" -lt $(( total / 2 )) ] && falseSuccess "$tool: $distinct distinct frames of $total in $result" ;;
      *)
        seconds=$(videoSeconds "$result")
        python3 -c "import sys; sys.exit(0 if float('${seconds:-0}' or 0) >= 10 else 1)" ||
          falseSuccess "$tool: ${seconds:-no} s of video in $result, of a 20 s source" ;;
    esac
  done
done

# ---- export-svg beside a drawing that makes librsvg panic ---------------------------------------
# A font size in the millions makes librsvg panic (at 1×: at 2× it draws the drawing's empty
# corner), and a Rust panic aborts the process it runs in. To PNG and to PDF alike, export-svg
# must fail that file alone, as unreadable, export the good drawings beside it, and end with
# status 2.
panic="$work/svg-panic"
mkdir -p "$panic"
cp "$v/drawing.svg" "$panic/a.svg"
cp "$v/drawing.svg" "$panic/c.svg"
printf '<svg xmlns="http://www.w3.org/2000/svg" width="200" height="150"><text x="20" y="40" font-size="4194303.998">Hi</text></svg>' \
  >"$panic/b-huge-font.svg"
for format in png pdf; do
  timeout --kill-after=5 "$limit" "$binary" --cli export-svg --svg-format "$format" --scale 1 "$panic" \
    --out "$work/out-svg-panic-$format" >"$work/svg-panic-$format.out" 2>&1
  status=$?
  [ "$status" -eq 2 ] || report "export-svg to $format beside a drawing that makes librsvg panic: exit status $status"
  grep -q '^✓ b-huge-font' "$work/svg-panic-$format.out" &&
    falseSuccess "export-svg to $format: $(grep '^✓ b-huge-font' "$work/svg-panic-$format.out")"
  grep -q '^✗ b-huge-font\.svg: Couldn.t read this SVG$' "$work/svg-panic-$format.out" ||
    report "export-svg to $format: the drawing that makes librsvg panic did not fail as unreadable"
  [ "$(grep -c '^✓ [ac]\.svg' "$work/svg-panic-$format.out")" -eq 2 ] ||
    report "export-svg to $format: the good drawings beside a drawing that makes librsvg panic were not all done"
  sleep 1
  checkLeaks "export-svg to $format beside a drawing that makes librsvg panic"
  printf '%-16s to %s beside a drawing that makes librsvg panic: status %s, %s\n' export-svg "$format" "$status" \
    "$(grep -E '^(✓|✗|–)' "$work/svg-panic-$format.out" | cut -c1-40 | tr '\n' ' ')"
done
# The same drawing with an XML declaration, named as a video and as a sound: FFmpeg reads it by
# its content and would hand it to librsvg in the program's own process.
printf '<?xml version="1.0"?>\n' | cat - "$panic/b-huge-font.svg" >"$panic/drawing.mkv"
cp "$panic/drawing.mkv" "$panic/drawing.mp3"
for run in "compress-video mkv" "convert-audio mp3"; do
  set -- $run
  timeout --kill-after=5 "$limit" "$binary" --cli "$1" "$panic/drawing.$2" --out "$work/out-svg-panic-$1" \
    >"$work/svg-panic-$1.out" 2>&1
  status=$?
  [ "$status" -eq 2 ] || report "$1 on a drawing named as .$2 that makes librsvg panic: exit status $status"
  grep -q '^✓' "$work/svg-panic-$1.out" && falseSuccess "$1 on a drawing named as .$2: $(grep '^✓' "$work/svg-panic-$1.out")"
  sleep 1
  checkLeaks "$1 on a drawing named as .$2 that makes librsvg panic"
  printf '%-16s on a drawing named as .%s that makes librsvg panic: status %s, %s\n' "$1" "$2" "$status" \
    "$(grep -E '^(✓|✗|–)' "$work/svg-panic-$1.out" | cut -c1-60 | tr '\n' ' ')"
done
# ---- end of export-svg beside a drawing that makes librsvg panic -------------------------------

# ---- strip-metadata on a JPEG cut in half --------------------------------------------------
# A lossless copy of a picture no reader can decode is no result: it must fail as unreadable.
cut="$work/cut-jpeg"
mkdir -p "$cut"
quiet ffmpeg -nostdin -y -f lavfi -i testsrc=size=640x480:rate=1 -frames:v 1 -q:v 2 "$work/whole.jpg"
head -c $(( $(stat -c %s "$work/whole.jpg") / 2 )) "$work/whole.jpg" >"$cut/photo-half.jpg"
timeout --kill-after=5 "$limit" "$binary" --cli strip-metadata "$cut/photo-half.jpg" --out "$work/out-cut-jpeg" \
  >"$work/cut-jpeg.out" 2>&1
grep -q '^✓' "$work/cut-jpeg.out" && falseSuccess "strip-metadata: $(grep '^✓' "$work/cut-jpeg.out")"
checkLeaks "strip-metadata on a cut JPEG"
printf '%-16s a JPEG cut in half: %s\n' strip-metadata "$(grep -E '^(✓|✗|–)' "$work/cut-jpeg.out")"
# ---- end of strip-metadata on a cut JPEG -----------------------------------------------------

# ---- sound cut short, a header claiming hours, subtitles and damaged copies -----------------
# A 7 s tone in each sound format, cut at 60 % and 97 % of its bytes, and a 3 s FLAC whose header
# claims eight hours: every sound tool must fail each of them (and the last within the limit, not
# after writing hours of video). Video to MP4 must never call a copy that leaves subtitles out,
# or carries damage on, "no quality lost".
sounds="$work/media-sound"
mkdir -p "$sounds"
for format in aiff:pcm_s16be wav:pcm_s16le flac:flac ogg:libvorbis opus:libopus mp3:libmp3lame; do
  ext=${format%%:*}
  quiet ffmpeg -nostdin -y -f lavfi -i sine=duration=7:sample_rate=48000 -ac 2 -c:a "${format#*:}" "$work/tone7.$ext"
  for percent in 60 97; do
    head -c $(( $(stat -c %s "$work/tone7.$ext") * percent / 100 )) "$work/tone7.$ext" >"$sounds/cut$percent-tone7.$ext"
  done
done
quiet ffmpeg -nostdin -y -f lavfi -i sine=duration=3 -c:a flac "$sounds/claims-hours.flac"
# The sample count ends STREAMINFO's 36-bit field at byte 25: 0x4B at byte 22 makes it 7.9 hours.
printf '\x4b' | dd of="$sounds/claims-hours.flac" bs=1 seek=22 conv=notrunc status=none
for run in "convert-audio --audio-format m4a" "convert-audio --audio-format mp3" "convert-audio --audio-format flac" \
  "audio-to-mp4"; do
  name=$(echo "$run" | tr ' ' '-')
  timeout --kill-after=5 "$limit" "$binary" --cli $run "$sounds" --out "$work/out-sound-$name" >"$work/sound-$name.out" 2>&1
  [ $? -eq 124 ] && { report "$run on sound cut short: no end within ${limit}s"; slowRuns=$((slowRuns + 1)); }
  while IFS= read -r line; do falseSuccess "$run: $line"; done < <(grep '^✓' "$work/sound-$name.out")
  checkLeaks "$run on sound cut short"
  printf '%-36s sound cut short: %s done, %s failed, %s skipped\n' "$run" "$(grep -c '^✓' "$work/sound-$name.out")" \
    "$(grep -c '^✗' "$work/sound-$name.out")" "$(grep -c '^–' "$work/sound-$name.out")"
done
copies="$work/media-copies"
mkdir -p "$copies"
printf '1\n00:00:00,200 --> 00:00:01,000\nHello\n' >"$work/words.srt"
printf 'PG\0\0\0\0\0\0\0\0\x80\0\0PG\0\x01\x5f\x90\0\0\0\0\x80\0\0' >"$work/pictures.sup"
quiet ffmpeg -nostdin -y -i "$v/clip.mp4" -i "$work/words.srt" -i "$work/pictures.sup" -map 0 -map 1 -map 2 -c copy \
  -c:s:0 srt "$copies/subtitled.mkv"
quiet ffmpeg -nostdin -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -c:v libx264 -preset ultrafast \
  -pix_fmt yuv420p "$work/pictures.mkv"
# 64 bytes overwritten in the middle of the pictures, the same bytes on every run: random ones
# may happen to form pictures the decoder takes without a word, which no check can tell apart.
python3 - "$work/pictures.mkv" "$copies/overwritten.mkv" <<'PYTHON'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
middle = len(data) // 2
for at in range(middle, middle + 64):
    data[at] = (at * 37) & 0xff
open(sys.argv[2], 'wb').write(data)
PYTHON
timeout --kill-after=5 "$limit" "$binary" --cli video-to-mp4 "$copies" --out "$work/out-copies" >"$work/copies.out" 2>&1
grep -q '^✓ .*subtitled\.mkv.*no quality lost' "$work/copies.out" &&
  falseSuccess "video-to-mp4: subtitles left out behind $(grep '^✓ .*subtitled' "$work/copies.out")"
grep -q '^✓ .*overwritten\.mkv' "$work/copies.out" &&
  falseSuccess "video-to-mp4: a damaged stream copied: $(grep '^✓ .*overwritten' "$work/copies.out")"
checkLeaks "video-to-mp4 on subtitles and damaged copies"
printf '%-16s subtitles and damaged copies: %s\n' video-to-mp4 "$(grep -E '^(✓|✗|–)' "$work/copies.out" | tr '\n' ' ')"
# ---- end of sound cut short, subtitles and damaged copies --------------------------------------

# ---- Pages and frames: a 3-page TIFF and an animated PNG through the image tools ----------
# Every ✓ must keep all three pages (a TIFF or PDF of 3 pages) or all eight frames, or say in its
# line what it left out ("First page only", "First frame only").
paged="$work/paged"
mkdir -p "$paged"
python3 - "$paged/doc.tif" <<'PYTHON'
import struct, sys
pages = [(8, 6, b'\xff\0\0'), (8, 6, b'\0\xff\0'), (8, 6, b'\0\0\xff')]
out = bytearray(b'II*\0\0\0\0\0')
link = 4
for width, height, colour in pages:
    pixels = len(out); out += colour * (width * height)
    bits = len(out); out += struct.pack('<HHHH', 8, 8, 8, 0)
    struct.pack_into('<I', out, link, len(out))
    entries = [(256, 3, 1, width), (257, 3, 1, height), (258, 3, 3, bits), (259, 3, 1, 1), (262, 3, 1, 2),
               (273, 4, 1, pixels), (277, 3, 1, 3), (278, 3, 1, height), (279, 4, 1, width * height * 3), (284, 3, 1, 1)]
    out += struct.pack('<H', len(entries))
    for tag, kind, count, value in entries:
        out += struct.pack('<HHI', tag, kind, count) + (struct.pack('<HH', value, 0) if kind == 3 and count == 1 else struct.pack('<I', value))
    link = len(out); out += b'\0\0\0\0'
open(sys.argv[1], 'wb').write(out)
PYTHON
quiet ffmpeg -nostdin -y -f lavfi -i testsrc=size=16x12:rate=10 -frames:v 8 -plays 0 -f apng "$paged/spin.png"
keptAll() {  # keptAll <source name> <output>: whether the output holds every page or frame
  local pages
  # A PDF page shows an animation's first frame: nothing a PDF could hold is left out.
  [ "${1%%.*}" = spin ] && [ "${2##*.}" = pdf ] && return 0
  case "$2" in
    *.pdf) pages=$(qpdf --show-npages "$2" 2>/dev/null) ;;
    *.png) grep -q acTL "$2" && pages=8 || pages=1 ;;
    *) pages=$(vipsheader -f n-pages "$2" 2>/dev/null) ;;
  esac
  [ "${1%%.*}" = doc ] && [ "${pages:-1}" -eq 3 ] && return 0
  [ "${1%%.*}" = spin ] && [ "${pages:-1}" -eq 8 ] && return 0
  return 1
}
for run in "rotate" "grayscale" "strip-metadata" "resize --percent 50" "compress" "compress --format tiff" \
  "convert --format png" "convert --format tiff" "convert --format webp" "remove-bg" \
  "images-to-pdf --one-per-image"; do
  set -- $run
  tool=$1; shift
  out="$work/out-paged-$(printf '%s' "$run" | tr -c 'a-z0-9' '-')"
  mkdir -p "$out"
  timeout --kill-after=5 "$limit" "$binary" --cli "$tool" "$@" "$paged" --out "$out" >"$work/paged.out" 2>&1
  checkLeaks "$tool on pages and frames"
  while IFS= read -r line; do
    name="${line#✓ }"; name="${name%% → *}"; name="${name##*/}"
    output="${line#* → }"; output="${output%%  (*}"
    case "$line" in *"First page only"*|*"First frame only"*) continue ;; esac
    keptAll "$name" "$output" || falseSuccess "$run: $line (not every page or frame, and not a word of it)"
  done < <(grep '^✓' "$work/paged.out")
  printf '%-16s pages and frames: %s\n' "$tool" "$(grep -E '^(✓|✗|–)' "$work/paged.out" | tr '\n' ' ')"
done
# ---- end of pages and frames -------------------------------------------------------------------

# Killed outright in the middle of a Word 97 conversion: LibreOffice must go with it, and the
# staging folder left behind is swept by the next job into that folder once it is a day old.
killed="$work/killed"
mkdir -p "$killed/in"
printf 'A letter\n\nwith two paragraphs.\n' >"$work/letter.txt"
quiet soffice -env:UserInstallation="file://$work/office-profile" --headless --convert-to doc \
  --outdir "$killed/in" "$work/letter.txt"
if [ -f "$killed/in/letter.doc" ]; then
  for copy in 2 3 4; do cp "$killed/in/letter.doc" "$killed/in/letter$copy.doc"; done
  "$binary" --cli markdown "$killed/in" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 200); do pgrep -f -- "$TMPDIR" >/dev/null && break; sleep 0.05; done
  sleep 0.5
  kill -9 "$pid"
  wait "$pid" 2>/dev/null
  for _ in $(seq 1 100); do [ -z "$(helpersLeft)" ] && break; sleep 0.1; done
  found=$(helpersLeft)
  [ -n "$found" ] && leak "LibreOffice still running after kill -9: $found"
  # What kill -9 left (a staging folder, a profile) ages a day and meets the next job.
  find "$TMPDIR" "$killed/in" -maxdepth 1 -name '.quarrix-*' -exec touch -h -d '2 days ago' {} +
  mkdir -p "$killed/other"
  touch -d '2 days ago' "$killed/other"
  mkdir -p "$killed/in/.quarrix-staging-abcdef"
  touch -d '2 days ago' "$killed/in/.quarrix-staging-abcdef"  # holds no lock of ours: not ours to take
  timeout "$limit" "$binary" --cli markdown "$killed/in/letter.doc" >/dev/null 2>&1
  rmdir "$killed/in/.quarrix-staging-abcdef" 2>/dev/null || leak "a folder named like ours but not ours was swept"
  found=$(find "$TMPDIR" "$killed/in" -mindepth 1 -name '.*' | head -3)
  [ -n "$found" ] && leak "stale staging left after the next job: $found"
  found=$(find "$TMPDIR" -mindepth 1 | head -3)
  [ -n "$found" ] && leak "left in the temporary folder after the next job: $found"
  rm -f "$killed/in"/*.md
else
  echo "(no LibreOffice: kill -9 during a Word 97 conversion not tried)"
fi

find "$corpus" -type f -exec sha256sum {} + | sort >"$work/after.sha"
cmp -s "$work/before.sha" "$work/after.sha" || report "a source changed: diff $work/before.sha $work/after.sha"
echo "Messages seen on failed files:"
cat "$work"/*.out | grep '^✗' | sed 's/^✗ [^:]*: //' | sort | uniq -c | sort -rn | head -40
echo "$falseSuccesses false successes, $leaks leaks, $slowRuns runs over ${limit}s"
echo "$problems problems; the runs are in $work"
[ "$problems" -eq 0 ]
