#!/usr/bin/env bash
# The Markdown tool on the shapes that were once quadratic: a 1 MB deeply nested list, 300 KB of
# unclosed brackets, a million-blank indent, runs of unclosed links, tags and entities, link
# definitions over several lines, runs of reference links, and HTML
# of deeply nested or unclosed tags. Each should take well under a second; prints the time and
# peak memory of each run.
#   bash bench/markdown/hostile.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
quarrix=$(cd "$build" && pwd)/quarrix
work=$(mktemp -d /tmp/quarrix-bench-hostile-XXXXXX)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import sys
folder = sys.argv[1]
shapes = {
    "nested-list.md": "".join("  " * depth + "- item\n" for depth in range(1000)),
    "brackets.md": "[" * 100_000 + "x" + "](" * 100_000,
    "indent.md": " " * 1_000_000 + "- [x] done\n",
    "open-links.md": "[a](b" * 200_000,
    "open-tags.md": "<http://" * 100_000,
    "ampersands.md": "&amp" * 300_000,
    "definitions.md": "".join(f"[l{i}]:\n/u{i}\n'title\nmore'\n" for i in range(50_000)),
    "open-title.md": "[x]: /u '" + "a\n" * 200_000,
    "reference-links.md": "[x]: /u\n\n" + "[x][x] [x] [x][] [a [x] b] <a:" * 50_000,
    "nested-tags.html": "<ul><li><div><b>" * 50_000 + "x",
    "unclosed-links.html": "<a href=x>[" * 100_000 + "](" * 100_000,
    "blank-attribute.html": "<a href" + " " * 1_000_000 + "=" + " " * 1_000_000 + "'t'>x</a>",
}
for name, text in shapes.items():
    with open(f"{folder}/{name}", "w") as out:
        out.write(text)
PY

for file in "$work"/*.md "$work"/*.html; do
  mkdir -p "$work/out"
  /usr/bin/time -o "$work/time" -f "$(basename "$file") ($(stat -c %s "$file") bytes): %e s, peak %M KB" \
    "$quarrix" --cli markdown --out "$work/out" "$file" >/dev/null 2>&1
  cat "$work/time"
  rm -rf "$work/out"
done
