#!/usr/bin/env bash
# merge-pdfs of 2 and of 100 small PDFs beside `qpdf --empty --pages … --`, in one run: wall-time
# medians, CPU time (user + system, the fairer figure on a machine busy with other work) and their
# ratios. Targets: 2 files ≤ 1.5×, 100 files ≤ 1.1× (wall, on a quiet machine).
#   bash bench/pdf/merge.sh [build folder] [runs]
#
# Where the time went (valgrind callgrind, instructions; CPU time from perf stat, as the machine
# was shared):
#   2 files, before: 133 M, 124 ms CPU. 100 M of it was the dynamic loader and library start-up:
#           the PDF module needed 118 shared libraries (libvips and every codec behind it, for the
#           two picture tools; libde265's start-up tables alone took 24 M).
#   2 files, now: 17.6 M, 22 ms CPU (qpdf: 15.3 M, 17 ms). The PDF module holds only the tools that
#           need MuPDF and qpdf (30 libraries); images-to-pdf and pdf-to-images are in
#           quarrix-pdf-pictures.so. Of the 17.6 M: 3.1 M the program's own start, 12.4 M opening
#           the module (binding libqpdf and MuPDF's libraries, much as qpdf's own start does;
#           1.6 M of it their initialisers), 1.4 M the merge itself.
#   2 files, third round (perf record over 200 runs; perf stat): 13.9 ms wall against qpdf's 9.6.
#           42 % of the samples were the kernel mapping and faulting in libraries, 37 % the dynamic
#           loader; the merge itself under 2 %. Ten of the 29 libraries were libqpdf and the TLS
#           stack it brings (gnutls, tasn1, nettle, hogweed, gmp, p11-kit, idn2, unistring, ffi):
#           a program that only links libqpdf takes 5.8 ms to start and end, against 1.2 ms
#           without. A merge needs qpdf only to pack object streams, which none of these inputs
#           has, so the PDF modules now reach qpdf through quarrix-qpdf.so, opened on first use:
#           8.1 ms wall, 20 libraries, 523 page faults instead of 738.
#   100 files: each page copy and the final write ran on a new thread with a 16 MB stack (deep
#           reference chains need one): 100 thread starts and waits per merge. Small documents
#           now run on the caller's stack. Now 70 M, 37 ms CPU (qpdf: 204 M, 82 ms).
# Object-stream repacking runs only when an input had object streams; these inputs have none,
# and the run below checks that the merged file has none either.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
runs=${2:-15}
quarrix=$(cd "$build" && pwd)/quarrix
for tool in hyperfine qpdf python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install hyperfine qpdf)"; exit 1; }
done
work=$(mktemp -d /tmp/quarrix-bench-merge-XXXXXX)
trap 'rm -rf "$work"' EXIT
# Two Letter pages of text and drawings each.
python3 "$here/make_pdfs.py" "$work" 2 1 >/dev/null
mkdir -p "$work/many" "$work/runs"
for n in $(seq -w 1 100); do cp "$work/pages.pdf" "$work/many/part $n.pdf"; done

fresh() { mktemp -d "$work/runs/XXXXXX"; }
export -f fresh
export work quarrix

row() {  # label, then the files
  local label=$1; shift
  local list=""
  for file in "$@"; do list+=" $(printf '%q' "$file")"; done
  hyperfine --shell=bash --warmup 2 --runs "$runs" --export-json "$work/$label.json" \
    -n quarrix "\"\$quarrix\" --cli merge-pdfs --out \$(fresh)$list >/dev/null 2>&1" \
    -n qpdf "qpdf --empty --pages$list -- \$(fresh)/merged.pdf" >/dev/null
  python3 - "$work/$label.json" "$label" <<'EOF'
import json, statistics, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
q, p = results["quarrix"], results["qpdf"]
wall = lambda r: statistics.median(r["times"]) * 1000
cpu = lambda r: (r["user"] + r["system"]) * 1000
print(f"{sys.argv[2]:<18} {wall(q):8.1f} {wall(p):8.1f} {wall(q) / wall(p):7.2f}×   "
      f"{cpu(q):8.1f} {cpu(p):8.1f} {cpu(q) / cpu(p):7.2f}×")
EOF
}

echo "merge-pdfs          wall ms (median)         CPU ms (mean user+system)"
echo "                   quarrix     qpdf   ratio   quarrix     qpdf   ratio"
row "2 files" "$work/many/part 001.pdf" "$work/many/part 002.pdf"
row "100 files" "$work"/many/*.pdf

# The outputs: the same pages, a clean check, and no object streams where the inputs had none.
"$quarrix" --cli merge-pdfs --out "$work" "$work"/many/*.pdf >/dev/null 2>&1
qpdf --check "$work/Merged.pdf" >/dev/null && echo "qpdf --check: clean"
echo "pages: $(qpdf --show-npages "$work/Merged.pdf") of 200"
if grep -aq "/ObjStm" "$work/Merged.pdf"; then echo "object streams: packed (the inputs had none)"; else echo "object streams: none, as in the inputs"; fi
echo "modules: quarrix-pdf.so maps $(ldd "$build/quarrix-pdf.so" | wc -l) libraries, quarrix-pdf-pictures.so $(ldd "$build/quarrix-pdf-pictures.so" | wc -l)"
