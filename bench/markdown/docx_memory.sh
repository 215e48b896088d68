#!/usr/bin/env bash
# Peak memory of the Markdown tool on large Word documents: four DOCX whose word/document.xml
# holds 24 MB each, converted in one run (the tool converts several files side by side), and one
# of 60 MB alone. The documents are written by make_large_docx.py the way Word writes them.
# Reports each run's peak resident memory and time beside the goals (four of 24 MB in at most
# 800 MB, one of 60 MB in at most 400 MB) and exits 1 when a goal is missed. Given a second
# quarrix binary, converts the same documents with it too and compares the Markdown byte for byte.
#   bash bench/markdown/docx_memory.sh [build folder] [other quarrix binary]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
quarrix=$(cd "$build" && pwd)/quarrix
other=${2:-}
work=$(mktemp -d /tmp/quarrix-bench-docx-memory-XXXXXX)
trap 'rm -rf "$work"' EXIT

for seed in 1 2 3 4; do python3 "$here/make_large_docx.py" "$work/four-$seed.docx" 24 "$seed"; done
python3 "$here/make_large_docx.py" "$work/one.docx" 60 5
for file in "$work"/*.docx; do
  echo "$(basename "$file"): $(unzip -l "$file" word/document.xml | awk 'NR==4 {printf "%.1f MB of document.xml", $1 / 1e6}')"
done

status=0
# Runs `binary` on the named documents, copied into a fresh folder; prints peak memory and time.
measure() {
  local binary=$1 label=$2 goal=$3 folder=$4
  shift 4
  mkdir -p "$folder"
  for name in "$@"; do cp "$work/$name" "$folder/"; done
  /usr/bin/time -o "$folder.time" -f "%M %e" "$binary" --cli markdown "$folder"/*.docx >"$folder.log" 2>&1 || true
  local peak seconds
  read -r peak seconds <"$folder.time"
  local megabytes=$((peak / 1024))
  local verdict="within the goal of $goal MB"
  if ((megabytes > goal)); then
    verdict="OVER the goal of $goal MB"
    [ "$binary" = "$quarrix" ] && status=1
  fi
  echo "$label: peak $megabytes MB, $seconds s ($verdict)"
  grep -q '✓' "$folder.log" || { echo "  failed:"; sed 's/^/  /' "$folder.log"; status=1; }
}

measure "$quarrix" "four of 24 MB in one run" 800 "$work/out-four" four-1.docx four-2.docx four-3.docx four-4.docx
measure "$quarrix" "one of 60 MB" 400 "$work/out-one" one.docx
if [ -n "$other" ]; then
  measure "$other" "other binary, four of 24 MB" 800 "$work/other-four" four-1.docx four-2.docx four-3.docx four-4.docx
  measure "$other" "other binary, one of 60 MB" 400 "$work/other-one" one.docx
  for markdown in "$work"/out-four/*.md "$work"/out-one/*.md; do
    twin="$work/other-${markdown#"$work/out-"}"
    if cmp -s "$markdown" "$twin"; then echo "same Markdown: $(basename "$markdown")"; else echo "DIFFERENT Markdown: $(basename "$markdown")"; status=1; fi
  done
fi
exit $status
