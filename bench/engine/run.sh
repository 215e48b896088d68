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
  (cd "$work/tree/folder $folder" && touch $(seq -f "scan %g.pdf" 1 100))
done
echo "$(find "$work/tree" -type f | wc -l) files in $(find "$work/tree" -mindepth 1 -type d | wc -l) folders"

hyperfine --warmup 1 --runs 10 --export-markdown "$work/engine.md" \
  -n quarrix "$quarrix --cli protect-pdf $work/tree --out $work/out >/dev/null 2>&1" \
  -n "find | sort" "find $work/tree -type f -name '*.pdf' | sort >/dev/null"
cat "$work/engine.md"
/usr/bin/time -f "quarrix peak %M KB, %e s" "$quarrix" --cli protect-pdf "$work/tree" --out "$work/out" 2>/dev/null | tail -1
