#!/usr/bin/env bash
# The Markdown tool beside pandoc: a 5 MB HTML page to Markdown (pandoc -f html -t gfm) and a
# 2 MB Markdown file to plain text (pandoc -t plain). Reports the time ratio, peak memory and
# output sizes, and keeps both outputs for a side-by-side diff of headings, lists, tables, links.
#   bash bench/markdown/run.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
quarrix=$(cd "$build" && pwd)/quarrix
for tool in pandoc hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install pandoc hyperfine)"; exit 1; }
done
work=$(mktemp -d /tmp/quarrix-bench-markdown-XXXXXX)
trap 'rm -rf "$work/runs"' EXIT
python3 "$here/make_documents.py" "$work" 5 2
ls -l "$work/page.html" "$work/notes.md"

mkdir -p "$work/runs"
once="$here/convert_once.sh $quarrix"

hyperfine --warmup 1 --runs 5 --export-markdown "$work/html.md" \
  -n quarrix "$once $work/page.html $work/runs" \
  -n pandoc "pandoc -f html -t gfm -o $work/pandoc-page.md $work/page.html"
hyperfine --warmup 1 --runs 5 --export-markdown "$work/plain.md" \
  -n quarrix "$once $work/notes.md $work/runs" \
  -n pandoc "pandoc -f gfm -t plain -o $work/pandoc-notes.txt $work/notes.md"

# One more run each for memory and the outputs to compare.
mkdir -p "$work/final" && cp "$work/page.html" "$work/notes.md" "$work/final/"
/usr/bin/time -f "quarrix html→md peak %M KB" "$quarrix" --cli markdown "$work/final/page.html" >/dev/null
/usr/bin/time -f "quarrix md→txt peak %M KB" "$quarrix" --cli markdown "$work/final/notes.md" >/dev/null
/usr/bin/time -f "pandoc html→gfm peak %M KB" pandoc -f html -t gfm -o "$work/pandoc-page.md" "$work/page.html"
/usr/bin/time -f "pandoc md→plain peak %M KB" pandoc -f gfm -t plain -o "$work/pandoc-notes.txt" "$work/notes.md"
ls -l "$work/final/page.md" "$work/pandoc-page.md" "$work/final/notes.txt" "$work/pandoc-notes.txt"
echo "headings: quarrix $(grep -c '^## ' "$work/final/page.md") · pandoc $(grep -c '^## ' "$work/pandoc-page.md")"
echo "table rows: quarrix $(grep -c '^| [^-]' "$work/final/page.md") · pandoc $(grep -c '^| [^-]' "$work/pandoc-page.md")"
echo "links: quarrix $(grep -o '](https://' "$work/final/page.md" | wc -l) · pandoc $(grep -o '](https://' "$work/pandoc-page.md" | wc -l)"
echo "outputs kept in $work (diff -y $work/final/page.md $work/pandoc-page.md | less)"
