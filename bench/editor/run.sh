#!/usr/bin/env bash
# The editor model beside the command-line tools a user would otherwise reach for:
#   opening a 500-page PDF and drawing its first page  vs  mutool draw of that page (target ≤ 1.5×)
#   save with 50 marks flattened, 200 pages  vs  qpdf --flatten-annotations=all on the same marks
# Reports hyperfine's ratios, output sizes and how many pixels of page 1 differ.
#   bash bench/editor/run.sh [build folder] [pages] [marks] [pages to open]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
pages=${2:-200}
marks=${3:-50}
open_pages=${4:-500}
bench=$build/bench/editor/editor_bench
for tool in hyperfine qpdf pdftoppm mutool python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install hyperfine qpdf poppler-utils mupdf-tools)"; exit 1; }
done
work=$(mktemp -d /tmp/quarrix-bench-editor-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/long"
python3 "$here/../pdf/make_pdfs.py" "$work/long" "$open_pages" 1 >/dev/null
hyperfine --warmup 1 --runs 10 \
  -n "editor open, first page" "$bench $work/long/pages.pdf open" \
  -n "mutool draw, first page" "mutool draw -q -r 72 -o $work/first.png $work/long/pages.pdf 1"
python3 "$here/../pdf/make_pdfs.py" "$work" "$pages" 1 >/dev/null
# The same marks as annotations, for qpdf to flatten.
"$bench" "$work/pages.pdf" "$marks" loose
hyperfine --warmup 1 --runs 5 \
  -n "editor save, flattened" "$bench $work/pages.pdf $marks flat" \
  -n "qpdf --flatten-annotations=all" "qpdf --flatten-annotations=all $work/pages-loose.pdf $work/qpdf-flat.pdf"
ls -l "$work/pages-flat.pdf" "$work/qpdf-flat.pdf"
pdftoppm -r 50 -f 1 -l 1 -gray "$work/pages-flat.pdf" "$work/ours"
pdftoppm -r 50 -f 1 -l 1 -gray "$work/qpdf-flat.pdf" "$work/theirs"
python3 - "$work"/ours*.pgm "$work"/theirs*.pgm <<'PY'
import sys
a, b = (open(p, 'rb').read() for p in sys.argv[1:3])
differ = sum(1 for x, y in zip(a, b) if abs(x - y) > 32)
print(f"page 1 pixels differing by more than 32 levels: {differ} of {len(a)}")
PY
