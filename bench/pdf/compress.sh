#!/usr/bin/env bash
# compress-pdf beside gs -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook, file by file: the generated PDFs
# of make_pdfs.py and make_scans.py (300 dpi scans in grey, colour and black and white, which
# need ffmpeg) and the PDFs installed under /usr/share/doc. The two run interleaved, several
# times, so the machine's load hits both alike. Prints per file: sizes, ours ÷ gs and ours ÷
# source, the median time ratio, the peak memory ratio, and whether pdftotext still reads the
# same text from ours as from the source. A file compress-pdf skips ("Already as small as it
# gets") counts at the source's size. More PDFs to compare may follow the first three arguments.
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
  printf '%s\t%s\t%s\t%s\t%s\n' "$file" "$(stat -c %s "$file")" "$(stat -c %s "$result")" \
    "$(stat -c %s "$work/gs-$base.pdf")" "$text" >>"$work/sizes.txt"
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
print("%-28s %10s %10s %10s %7s %7s %7s %7s  %s" % ("file", "source", "ours", "gs", "ours/gs", "ours/src",
                                                    "time", "memory", "text"))
for line in open(sys.argv[2]):
    path, source, ours, gs, text = line.rstrip("\n").split("\t")
    mine, theirs = runs.get((path, "ours"), []), runs.get((path, "gs"), [])
    time = statistics.median(s for s, _ in mine) / max(statistics.median(s for s, _ in theirs), 1e-3) if mine and theirs else 0
    memory = max(k for _, k in mine) / max(k for _, k in theirs) if mine and theirs else 0
    print("%-28s %10d %10d %10d %7.2f %7.2f %6.2fx %6.2fx  %s" % (path.split("/")[-1][:28], int(source), int(ours),
          int(gs), int(ours) / int(gs), int(ours) / int(source), time, memory, text))
print("time and memory: ours ÷ gs (median wall time, largest peak resident set); sizes in bytes")
EOF
