#!/usr/bin/env bash
# The PDF tools beside the command-line tools a user would otherwise script:
#   pdf-to-images at 150 dpi   vs  pdftoppm -r 150 -png  (and mutool draw when installed)
#   merge-pdfs of 100 PDFs     vs  qpdf --empty --pages … --   (merge.sh: 2 and 100 small PDFs, with
#                                  the ratios and what the time goes to)
#   compress-pdf               vs  gs -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook   (compress.sh: generated
#                                  picture PDFs, scans and the PDFs under /usr/share/doc; size, time,
#                                  memory)
# Reports hyperfine's ratios, peak memory and output sizes.
#   bash bench/pdf/run.sh [build folder] [pages] [scan pages]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
pages=${2:-40}
scans=${3:-6}
quarrix=$(cd "$build" && pwd)/quarrix
for tool in hyperfine pdftoppm pdftotext qpdf gs python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install hyperfine poppler-utils qpdf ghostscript)"; exit 1; }
done
work=$(mktemp -d /tmp/quarrix-bench-pdf-XXXXXX)
trap 'rm -rf "$work/runs"' EXIT
python3 "$here/make_pdfs.py" "$work" "$pages" "$scans"
# 300 dpi scans in grey, colour and black and white for compress-pdf (ffmpeg gives them grain).
if command -v ffmpeg >/dev/null; then python3 "$here/make_scans.py" "$work/pages.pdf" "$work" "$scans"; fi
mkdir -p "$work/runs" "$work/many"
for n in $(seq -w 1 100); do cp "$work/pages.pdf" "$work/many/part $n.pdf"; done
ls -l "$work"/*.pdf

# Every Quarrix run writes into a fresh folder: outputs never overwrite, so a reused folder
# would only collect numbered copies.
run_quarrix() {  # tool, then sources
  local tool=$1; shift
  local folder; folder=$(mktemp -d "$work/runs/XXXXXX")
  "$quarrix" --cli "$tool" --out "$folder" "$@" >/dev/null
}
fresh() { local folder; folder=$(mktemp -d "$work/runs/XXXXXX"); echo "$folder"; }
export -f run_quarrix fresh
export quarrix work

# hyperfine runs each command through the shell given here: bash keeps the exported functions,
# where /bin/sh (dash on Debian) would drop them.
render_commands=(-n quarrix "run_quarrix pdf-to-images --dpi 150 $work/pages.pdf"
                 -n pdftoppm "pdftoppm -r 150 -png $work/pages.pdf \$(fresh)/p")
if command -v mutool >/dev/null; then
  render_commands+=(-n "mutool draw" "mutool draw -q -r 150 -o \$(fresh)/p%d.png $work/pages.pdf")
fi
hyperfine --shell=bash --warmup 1 --runs 5 --export-markdown "$work/render.md" "${render_commands[@]}"

hyperfine --shell=bash --warmup 1 --runs 5 --export-markdown "$work/merge.md" \
  -n quarrix "run_quarrix merge-pdfs \"$work\"/many/*.pdf" \
  -n qpdf "qpdf --empty --pages \"$work\"/many/*.pdf -- \$(fresh)/merged.pdf"

# One more run each for memory and output sizes (time writes to a file of its own: the program's
# progress lines go to the terminal's error stream).
mkdir -p "$work/final"
/usr/bin/time -f "quarrix render peak %M KB" -o "$work/render.memory" "$quarrix" --cli pdf-to-images --out "$work/final" "$work/pages.pdf" >/dev/null 2>&1
cat "$work/render.memory"
/usr/bin/time -f "pdftoppm peak %M KB" pdftoppm -r 150 -png "$work/pages.pdf" "$work/final/p"
/usr/bin/time -f "quarrix merge peak %M KB" -o "$work/merge.memory" "$quarrix" --cli merge-pdfs --out "$work/final" "$work"/many/*.pdf >/dev/null 2>&1
cat "$work/merge.memory"
/usr/bin/time -f "qpdf merge peak %M KB" qpdf --empty --pages "$work"/many/*.pdf -- "$work/final/qpdf-merged.pdf"
ls -l "$work/final/Merged.pdf" "$work/final/qpdf-merged.pdf"
cat "$work/render.md" "$work/merge.md"

bash "$here/compress.sh" "$build" "$work"
bash "$here/merge.sh" "$build"
echo "outputs kept in $work/final"
