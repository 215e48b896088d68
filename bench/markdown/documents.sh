#!/usr/bin/env bash
# Word-processor and PDF documents to Markdown beside pandoc: a long generated Markdown text is
# written by pandoc as DOCX, ODT and RTF, and each is converted by Quarrix and by pandoc -t gfm.
# PDFs from Debian's documentation packages are converted by Quarrix and read by
# pdftotext -layout (which only extracts text: the ratio says what the structure costs).
# Reports times (hyperfine) and keeps the outputs for a side-by-side look at the structure.
#   bash bench/markdown/documents.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
quarrix=$(cd "$build" && pwd)/quarrix
for tool in pandoc hyperfine python3 pdftotext; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install pandoc hyperfine poppler-utils)"; exit 1; }
done
work=$(mktemp -d /tmp/quarrix-bench-documents-XXXXXX)
trap 'rm -rf "$work/runs"' EXIT
python3 "$here/make_documents.py" "$work" 1 1
for kind in docx odt rtf; do pandoc -s -f gfm "$work/notes.md" -o "$work/notes.$kind"; done
pdfs=()
for packed in /usr/share/doc/fontconfig/fontconfig-user.pdf.gz "/usr/share/doc/liblcms2-dev/LittleCMS2.14 tutorial.pdf.gz"; do
  [ -e "$packed" ] || continue
  name=$(basename "$packed" .gz); name=${name// /-}
  zcat "$packed" >"$work/$name" && pdfs+=("$work/$name")
done
ls -l "$work"/notes.* "${pdfs[@]}"

mkdir -p "$work/runs" "$work/final"
once="$here/convert_once.sh $quarrix"
for kind in docx odt rtf; do
  hyperfine --warmup 1 --runs 5 --export-markdown "$work/$kind.md" \
    -n "quarrix $kind" "$once $work/notes.$kind $work/runs" \
    -n "pandoc $kind" "pandoc -f $kind -t gfm -o $work/pandoc-$kind.md $work/notes.$kind"
  cp "$work/notes.$kind" "$work/final/from-$kind.$kind"
  "$quarrix" --cli markdown "$work/final/from-$kind.$kind" >/dev/null
  echo "$kind headings: quarrix $(grep -c '^#' "$work/final/from-$kind.md") · pandoc $(grep -c '^#' "$work/pandoc-$kind.md");" \
       "table rows: quarrix $(grep -c '^| ' "$work/final/from-$kind.md") · pandoc $(grep -c '^| ' "$work/pandoc-$kind.md");" \
       "links: quarrix $(grep -o '](https://' "$work/final/from-$kind.md" | wc -l) · pandoc $(grep -o '](https://' "$work/pandoc-$kind.md" | wc -l)"
done
for pdf in "${pdfs[@]}"; do
  hyperfine --warmup 1 --runs 3 \
    -n "quarrix $(basename "$pdf")" "$once $pdf $work/runs" \
    -n "pdftotext -layout" "pdftotext -layout $pdf $work/pdftotext.txt"
done
echo "outputs kept in $work (diff -y $work/final/from-docx.md $work/pandoc-docx.md | less)"
