#!/usr/bin/env bash
# The job engine's own overhead beside `find | sort`: 20,000 empty .pdf files in 200 folders
# through protect-pdf without a password, so every file is collected, sorted, planned (output
# folder checked), skipped and reported, and no PDF is opened. Reports both times and the peak
# memory of the Quarrix run.
#   bash bench/engine/run.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
quarrix=$(cd "$build" && pwd)/quarrix
command -v hyperfine >/dev/null || { echo "needs hyperfine (apt-get install hyperfine)"; exit 1; }
work=$(mktemp -d /tmp/quarrix-bench-engine-XXXXXX)
trap 'rm -rf "$work"' EXIT

for folder in $(seq -w 1 200); do
  mkdir -p "$work/tree/folder $folder"
  # One name per line, spaces kept: "scan 1.pdf", not "scan" and "1.pdf".
  (cd "$work/tree/folder $folder" && seq -f "scan %g.pdf" 1 100 | xargs -d '\n' touch)
done
echo "$(find "$work/tree" -type f | wc -l) files in $(find "$work/tree" -mindepth 1 -type d | wc -l) folders"

hyperfine --warmup 1 --runs 10 --export-markdown "$work/engine.md" \
  -n quarrix "$quarrix --cli protect-pdf $work/tree --out $work/out >/dev/null 2>&1" \
  -n "find | sort" "find $work/tree -type f -name '*.pdf' | sort >/dev/null"
cat "$work/engine.md"
# time writes to a file of its own, so the program's progress line can go without taking it along.
/usr/bin/time -f "quarrix peak %M KB, %e s" -o "$work/memory" "$quarrix" --cli protect-pdf "$work/tree" --out "$work/out" \
  >/dev/null 2>&1 || true
cat "$work/memory"
