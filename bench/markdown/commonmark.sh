#!/usr/bin/env bash
# The CommonMark round trip over the 652 examples of CommonMark 0.31.2: each
# example's expected HTML is converted to Markdown by Quarrix and by pandoc (-f html -t gfm), cmark
# renders the Markdown back, and the pages are compared as parsed HTML. Each example's Markdown is
# also turned into plain text, which must keep every visible word and no markup. Prints the pass
# rates of both, overall and by category, and writes the examples that still fail, with the
# reason, to bench/markdown/commonmark-failures.txt.
#   bash bench/markdown/commonmark.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
quarrix=$(cd "$build" && pwd)/quarrix
for tool in pandoc cmark python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install pandoc cmark)"; exit 1; }
done
spec=$(bash "$here/fetch_commonmark_spec.sh")
work=$(mktemp -d /tmp/quarrix-bench-commonmark-XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 "$here/commonmark_roundtrip.py" "$quarrix" "$spec" "$work" "$here/commonmark-failures.txt"
echo "failing examples and reasons: $here/commonmark-failures.txt"
