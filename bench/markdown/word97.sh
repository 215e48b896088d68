#!/usr/bin/env bash
# Word 97 files through the Markdown tool beside one plain LibreOffice batch: 16 small .doc files
# made by LibreOffice from generated text, converted by Quarrix (which starts LibreOffice once per
# run of files) and by one `soffice --convert-to docx` over all of them, each in a fresh profile.
#   bash bench/markdown/word97.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
quarrix=$(cd "$build" && pwd)/quarrix
for tool in soffice hyperfine; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install libreoffice-writer hyperfine)"; exit 1; }
done
work=$(mktemp -d /tmp/quarrix-bench-word97-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/text" "$work/doc"
for n in $(seq -w 1 16); do
  { echo "Report $n"; echo; for p in 1 2 3 4 5; do echo "Paragraph $p of report $n: the quick brown fox jumps over the lazy dog."; echo; done; } >"$work/text/report-$n.txt"
done
soffice -env:UserInstallation="file://$work/maker" --headless --norestore --convert-to "doc:MS Word 97" \
  --outdir "$work/doc" "$work"/text/*.txt >/dev/null 2>&1
ls "$work/doc" | wc -l | xargs echo "Word 97 files:"

hyperfine --runs 3 --export-markdown "$work/word97.md" \
  -n quarrix "d=\$(mktemp -d $work/q-XXXXXX); cp $work/doc/*.doc \$d/; $quarrix --cli markdown \$d >/dev/null" \
  -n 'soffice batch' "d=\$(mktemp -d $work/s-XXXXXX); soffice -env:UserInstallation=file://\$d/profile --headless --norestore --convert-to 'docx:MS Word 2007 XML' --outdir \$d $work/doc/*.doc >/dev/null 2>&1"
cat "$work/word97.md"
