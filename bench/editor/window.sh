#!/usr/bin/env bash
# The editor window's interactive costs on a heavy page (20,000 strokes and 3,000 words):
# pointer-to-frame times of the ink preview and of a live box move over 500 moves each (target
# under 16 ms), and the time from a zoom to every visible tile being sharp; then the strip's
# thumbnails of 200 pages beside pdftoppm -scale-to 268 making the same pictures. Runs offscreen.
#   bash bench/editor/window.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
work=$(mktemp -d /tmp/quarrix-bench-editor-window-XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 - "$work/heavy.pdf" <<'PY'
import random, sys
random.seed(7)
parts = ["0.3 w 0 0 1 RG"]
for _ in range(20000):
    x, y = random.uniform(36, 576), random.uniform(36, 756)
    parts.append(f"{x:.1f} {y:.1f} m {x + random.uniform(-9, 9):.1f} {y + random.uniform(-9, 9):.1f} l S")
for row in range(100):
    words = " ".join(random.choice(["lorem", "ipsum", "dolor", "amet", "clause", "party"]) for _ in range(30))
    parts.append(f"BT /F1 7 Tf 40 {770 - row * 7.4:.1f} Td ({words}) Tj ET")
content = "\n".join(parts)
objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>",
           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
for page in range(2):
    objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents {5 + 2 * page} 0 R >>")
    objects.append(f"<< /Length {len(content)} >>\nstream\n{content}\nendstream")
out, offsets = "%PDF-1.7\n", []
for number, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += f"{number} 0 obj\n{body}\nendobj\n"
xref = len(out)
out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n" + "".join(f"{o:010d} 00000 n \n" for o in offsets)
out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n"
open(sys.argv[1], "w").write(out)
PY
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" ${BENCH_WRAPPER:-} "$build/bench/editor/editor_window_bench" "$work/heavy.pdf"

python3 "$here/../pdf/make_pdfs.py" "$work" 200 1 >/dev/null
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" "$build/bench/editor/editor_window_bench" "$work/pages.pdf" thumbnails
start=$(date +%s%N)
pdftoppm -scale-to 268 -png "$work/pages.pdf" "$work/thumb"
echo "pdftoppm -scale-to 268, 200 pages: $(( ($(date +%s%N) - start) / 1000000 )) ms"
