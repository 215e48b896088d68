#!/usr/bin/env bash
# rotate-pdf output sizes beside `qpdf --rotate=+90` (which changes the /Rotate entries and keeps
# the rest of the file as it was): the generated PDFs of make_pdfs.py, each also repacked into
# object streams by qpdf, and the PDFs installed under /usr/share/doc. Prints per file the
# source's bytes, ours, qpdf's, ours ÷ source and ours ÷ qpdf, then the medians (the target:
# no bigger than the source plus the change, about 1.0× the source).
#   bash bench/pdf/rotate.sh [build folder] [more.pdf …]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
shift $(($# < 1 ? $# : 1))
quarrix=$(cd "$build" && pwd)/quarrix
for tool in qpdf python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install qpdf)"; exit 1; }
done
work=$(mktemp -d /tmp/quarrix-bench-rotate-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/inputs"
python3 "$here/make_pdfs.py" "$work/inputs" 40 4 >/dev/null
files=()
for file in "$work"/inputs/*.pdf; do
  files+=("$file")
  packed="${file%.pdf}-objstm.pdf"
  qpdf --object-streams=generate "$file" "$packed" && files+=("$packed")
done
while IFS= read -r file; do files+=("$file"); done < <(find /usr/share/doc -name '*.pdf' -size +8k 2>/dev/null | sort | head -12)
files+=("$@")

: >"$work/sizes.txt"
for file in "${files[@]}"; do
  out=$(mktemp -d "$work/run-XXXXXX")
  "$quarrix" --cli rotate-pdf --out "$out" "$file" >/dev/null 2>&1 || { echo "$(basename "$file"): rotate-pdf failed" >&2; continue; }
  qpdf --rotate=+90 "$file" "$out/qpdf.pdf" 2>/dev/null || [ -f "$out/qpdf.pdf" ] || continue
  ours=$(find "$out" -name '*-rotated.pdf' -printf '%s\n' | head -1)
  echo "$(basename "$file") $(stat -c %s "$file") $ours $(stat -c %s "$out/qpdf.pdf")" >>"$work/sizes.txt"
  rm -rf "$out"
done
python3 - "$work/sizes.txt" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
print(f"{'file':40} {'source':>10} {'quarrix':>10} {'qpdf':>10} {'÷source':>8} {'÷qpdf':>7}")
for name, source, ours, qpdf in rows:
    source, ours, qpdf = int(source), int(ours), int(qpdf)
    print(f"{name[:40]:40} {source:10} {ours:10} {qpdf:10} {ours / source:8.3f} {ours / qpdf:7.3f}")
print(f"median ours ÷ source {statistics.median(int(r[2]) / int(r[1]) for r in rows):.3f}, "
      f"max {max(int(r[2]) / int(r[1]) for r in rows):.3f}; "
      f"median ours ÷ qpdf {statistics.median(int(r[2]) / int(r[3]) for r in rows):.3f}")
PY
