#!/usr/bin/env bash
# Text recognition beside the tesseract command line and ocrmypdf, on 20 generated 300 dpi pages
# of known text. extract-text on the 20 PNGs against `tesseract page.png out` for each page;
# ocr-pdf on the 20-page image-only PDF against `ocrmypdf --jobs N`. Reports seconds per page,
# the time ratio, peak memory and the word recall against the known text.
#   bash bench/ocr/run.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
quarrix=$(cd "$build" && pwd)/quarrix
for tool in tesseract ocrmypdf pdftotext vips /usr/bin/python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install tesseract-ocr ocrmypdf poppler-utils libvips-tools)"; exit 1; }
done
work=$(mktemp -d /tmp/quarrix-bench-ocr-XXXXXX)
/usr/bin/python3 "$here/make_pages.py" "$work/pages" 20
pages=20
jobs=$(nproc)

seconds() { /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1; cat "$work/time"; }
report() {  # name, "seconds peakKB", recall
  read -r s kb <<<"$2"
  printf '%-26s %7.2f s  %6.3f s/page  peak %6d MB  recall %s %%\n' "$1" "$s" "$(echo "$s / $pages" | bc -l)" $((kb / 1024)) "$3"
}

# extract-text: 20 pictures.
mkdir -p "$work/q" "$work/t"
cp "$work"/pages/page-*.png "$work/q/"
q=$(seconds "$quarrix" --cli extract-text "$work"/q/page-*.png)
t=$(seconds bash -c "for f in $work/pages/page-*.png; do tesseract \"\$f\" \"$work/t/\$(basename \"\$f\" .png)\" 2>/dev/null; done")
report "quarrix extract-text" "$q" "$(/usr/bin/python3 "$here/recall.py" "$work"/pages/*.words -- "$work"/q/page-*.txt)"
report "tesseract (per page)" "$t" "$(/usr/bin/python3 "$here/recall.py" "$work"/pages/*.words -- "$work"/t/page-*.txt)"
echo "time ratio quarrix / tesseract: $(echo "${q%% *} / ${t%% *}" | bc -l | cut -c1-5)  (target ≤ 1.1)"

# ocr-pdf: one 20-page scan.
mkdir -p "$work/qp"
cp "$work/pages/pages.pdf" "$work/qp/"
q=$(seconds "$quarrix" --cli ocr-pdf "$work/qp/pages.pdf")
o=$(seconds ocrmypdf --jobs "$jobs" --output-type pdf "$work/pages/pages.pdf" "$work/ocrmypdf.pdf")
pdftotext "$work/qp/pages-searchable.pdf" "$work/q.txt"
pdftotext "$work/ocrmypdf.pdf" "$work/o.txt"
report "quarrix ocr-pdf" "$q" "$(/usr/bin/python3 "$here/recall.py" "$work"/pages/*.words -- "$work/q.txt")"
report "ocrmypdf --jobs $jobs" "$o" "$(/usr/bin/python3 "$here/recall.py" "$work"/pages/*.words -- "$work/o.txt")"
echo "time ratio quarrix / ocrmypdf: $(echo "${q%% *} / ${o%% *}" | bc -l | cut -c1-5)  (target < 0.7)"
ls -l "$work/pages/pages.pdf" "$work/qp/pages-searchable.pdf" "$work/ocrmypdf.pdf"
echo "files kept in $work"
