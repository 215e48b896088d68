#!/usr/bin/env bash
# compress-pdf beside gs -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook, file by file: the generated PDFs
# of make_pdfs.py and make_scans.py (300 dpi scans in grey, colour and black and white, which
# need ffmpeg) and the PDFs installed under /usr/share/doc. The two run interleaved, several
# times, so the machine's load hits both alike. Prints per file: sizes, ours ÷ gs and ours ÷
# source, the median time ratio, the peak memory ratio, and whether pdftotext still reads the
# same text from ours as from the source, and how alike ours and gs's pages look to the source's
# (SSIM of the first pages rendered at 100 dpi, 1 = the same). A file compress-pdf skips ("Already
# as small as it gets") counts at the source's size. Ends with the colour and grey scans' row:
# ours and gs in median seconds and their ratio. More PDFs to compare may follow the first three
# arguments.
#   bash bench/pdf/compress.sh [build folder] [folder of make_pdfs.py output] [repeats] [more.pdf …]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
inputs=${2:-}
repeats=${3:-3}
shift $(($# < 3 ? $# : 3))
quarrix=$(cd "$build" && pwd)/quarrix
for tool in gs pdftotext python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install ghostscript poppler-utils)"; exit 1; }
done
work=$(mktemp -d /tmp/quarrix-bench-compress-XXXXXX)
trap 'rm -rf "$work"' EXIT
if [ -z "$inputs" ]; then
  inputs=$work/inputs
  mkdir -p "$inputs"
  python3 "$here/make_pdfs.py" "$inputs" 40 6
  if command -v ffmpeg >/dev/null; then python3 "$here/make_scans.py" "$inputs/pages.pdf" "$inputs" 6
  else echo "no ffmpeg: the scans in grey, colour and black and white are left out" >&2; fi
fi
files=()
for name in scan scan-gray scan-color scan-rgbgray scan-bw scan-bw600 placed repeated pages; do
  [ -f "$inputs/$name.pdf" ] && files+=("$inputs/$name.pdf")
done
while IFS= read -r file; do files+=("$file"); done < <(find /usr/share/doc -name '*.pdf' -size +8k 2>/dev/null | sort | head -8)
files+=("$@")

measure() {  # label, time file, then the command
  local label=$1 out=$2; shift 2
  /usr/bin/time -f "$label %e %M" -a -o "$out" "$@" >/dev/null 2>&1 || echo "$label failed" >&2
}
# SSIM of the first six pages of $2 against those of $1, rendered at 100 dpi; "-" without ffmpeg.
likeness() {
  command -v ffmpeg >/dev/null || { echo -; return; }
  local pages=$work/likeness; rm -rf "$pages"; mkdir -p "$pages"
  pdftoppm -q -r 100 -l 6 "$1" "$pages/a" && pdftoppm -q -r 100 -l 6 "$2" "$pages/b" || { echo -; return; }
  local first; first=$(ls "$pages" | head -1); first=${first#a-}; first=${first%.ppm}
  ffmpeg -nostdin -loglevel info -start_number 1 -i "$pages/a-%0${#first}d.ppm" -start_number 1 \
    -i "$pages/b-%0${#first}d.ppm" -lavfi ssim -f null - 2>&1 | sed -n 's/.* All:\([0-9.]*\).*/\1/p' | tail -1
}
: >"$work/runs.txt"
for file in "${files[@]}"; do
  base=$(basename "$file" .pdf)
  for run in $(seq 1 "$repeats"); do
    ours=$work/ours/$base-$run; mkdir -p "$ours"
    measure "$file ours" "$work/runs.txt" "$quarrix" --cli compress-pdf --out "$ours" "$file"
    measure "$file gs" "$work/runs.txt" gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook \
      -o "$work/gs-$base.pdf" "$file"
  done
  result=$work/ours/$base-1/$base-compressed.pdf
  [ -f "$result" ] || result=$file
  pdftotext -q "$file" "$work/$base-source.txt" || true
  pdftotext -q "$result" "$work/$base-ours.txt" || true
  cmp -s "$work/$base-source.txt" "$work/$base-ours.txt" && text=same || text=differs
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$file" "$(stat -c %s "$file")" "$(stat -c %s "$result")" \
    "$(stat -c %s "$work/gs-$base.pdf")" "$text" "$(likeness "$file" "$result")" \
    "$(likeness "$file" "$work/gs-$base.pdf")" >>"$work/sizes.txt"
done

python3 - "$work/runs.txt" "$work/sizes.txt" <<'EOF'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    parts = line.split()
    if len(parts) < 4 or not parts[-1].isdigit():
        continue
    path, who, seconds, kilobytes = " ".join(parts[:-3]), parts[-3], float(parts[-2]), int(parts[-1])
    runs.setdefault((path, who), []).append((seconds, kilobytes))
print("%-24s %9s %9s %9s %7s %7s %6s %6s %7s %7s  %s" % ("file", "source", "ours", "gs", "ours/gs", "ours/src",
                                                        "time", "memory", "ssim", "ssim gs", "text"))
scans = []
for line in open(sys.argv[2]):
    path, source, ours, gs, text, ssim, ssim_gs = line.rstrip("\n").split("\t")
    mine, theirs = runs.get((path, "ours"), []), runs.get((path, "gs"), [])
    median_ours = statistics.median(s for s, _ in mine) if mine else 0
    median_gs = statistics.median(s for s, _ in theirs) if theirs else 0
    time = median_ours / max(median_gs, 1e-3) if mine and theirs else 0
    memory = max(k for _, k in mine) / max(k for _, k in theirs) if mine and theirs else 0
    name = path.split("/")[-1]
    print("%-24s %9d %9d %9d %7.2f %7.2f %5.2fx %5.2fx %7s %7s  %s" % (name[:24], int(source), int(ours), int(gs),
          int(ours) / int(gs), int(ours) / int(source), time, memory, ssim or "-", ssim_gs or "-", text))
    if name in ("scan.pdf", "scan-gray.pdf", "scan-color.pdf", "scan-rgbgray.pdf") and mine and theirs:
        scans.append((median_ours, median_gs))
print("time and memory: ours ÷ gs (median wall time, largest peak resident set); sizes in bytes")
if scans:
    ratios = [ours / max(gs, 1e-3) for ours, gs in scans]
    print("compress-pdf on colour and grey scans: ours %.2f–%.2f s, gs /ebook %.2f–%.2f s, ratio %.2f–%.2f× "
          "(target ≤ 1.0×)" % (min(o for o, _ in scans), max(o for o, _ in scans),
                              min(g for _, g in scans), max(g for _, g in scans), min(ratios), max(ratios)))
EOF
