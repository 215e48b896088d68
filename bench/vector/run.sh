#!/usr/bin/env bash
# The two vector tools beside the command lines a user would otherwise script.
#  1. SVG to PNG / PDF beside rsvg-convert (the same librsvg and cairo underneath), run over all
#     cores with xargs -P: 16 illustration-like drawings of 1600 × 1200 at scale 2 and as PDF, and
#     Debian's Adwaita symbolic icons (hundreds of tiny files) at scale 2. Target: within 1.2× of
#     rsvg-convert's time. Then one 60,000 × 4,000 export (wider than one cairo surface, which
#     rsvg-convert refuses) for its peak memory.
#  2. Raster to Vector beside potrace after mkbitmap, on one-colour pictures from Debian's icon and
#     documentation packages: time, paths, bytes, and how far each SVG rendered back at the
#     picture's size is from the picture's own shape (share of pixels on the other side of 50 %
#     ink). A report, no target.
#   bash bench/vector/run.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
quarrix=$(cd "$build" && pwd)/quarrix
for tool in rsvg-convert potrace mkbitmap vips hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install librsvg2-bin potrace libvips-tools hyperfine)"; exit 1; }
done
cores=$(nproc)
work=$(mktemp -d /tmp/quarrix-bench-vector-XXXXXX)
trap 'rm -rf "$work/runs"' EXIT
mkdir -p "$work/drawings" "$work/icons" "$work/pictures" "$work/runs"

python3 "$here/make_drawings.py" "$work/drawings" 16
mapfile -t icons < <(find /usr/share/icons/Adwaita/scalable -name '*-symbolic.svg' | sort)
for icon in "${icons[@]:0:400}"; do
  cp "$icon" "$work/icons/$(basename "$(dirname "$icon")")-$(basename "$icon")"
done
echo "sources: $(ls "$work/drawings" | wc -l) drawings ($(du -sh "$work/drawings" | cut -f1)), $(ls "$work/icons" | wc -l) icons"

fresh() {  # fresh <source folder>: a new folder holding copies of the sources
  local folder; folder=$(mktemp -d "$work/runs/XXXXXX")
  cp "$1"/* "$folder/"
  echo "$folder"
}
quarrix_run() { local folder; folder=$(fresh "$1"); shift; "$quarrix" --cli "$@" "$folder" >/dev/null 2>&1 || true; }
rsvg_run() {  # rsvg_run <source folder> <extension> <rsvg-convert options>
  local folder; folder=$(fresh "$1")
  (cd "$folder" && ls *.svg | xargs -P "$cores" -I{} sh -c "rsvg-convert $3 {} -o {}.$2")
}
export -f fresh quarrix_run rsvg_run
export quarrix work cores

outputBytes() { find "$1" -type f ! -name '*.svg' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'; }

compare() {  # compare <name> <quarrix command> <rsvg-convert command>
  hyperfine --shell bash --warmup 0 --runs 2 --export-json "$work/$1.json" -n quarrix "$2" -n rsvg-convert "$3" >/dev/null
  rm -rf "$work"/runs/*
  for side in quarrix rsvg; do
    command=$2; [ "$side" = rsvg ] && command=$3
    /usr/bin/time -f "%M" -o "$work/$1-$side.mem" bash -c "$command"
    outputBytes "$work/runs/$(ls "$work/runs")" > "$work/$1-$side.bytes"
    rm -rf "$work"/runs/*
  done
  python3 - "$work" "$1" "$cores" <<'PY'
import json, sys
work, job, cores = sys.argv[1], sys.argv[2], int(sys.argv[3])
times = {r["command"]: r["mean"] for r in json.load(open(f"{work}/{job}.json"))["results"]}
def read(side, kind):
    value = float(open(f"{work}/{job}-{side}.{kind}").read().split()[-1])
    return value * cores if (side, kind) == ("rsvg", "mem") else value  # one process per core
q, r = times["quarrix"], times["rsvg-convert"]
print(f"{job}: quarrix {q:.2f} s, rsvg-convert {r:.2f} s: time ×{q / r:.2f} (target ≤ 1.20) · "
      f"peak memory ×{read('quarrix','mem') / read('rsvg','mem'):.2f} · output bytes "
      f"×{read('quarrix','bytes') / max(read('rsvg','bytes'), 1):.2f}")
PY
}

echo "— SVG to PNG / PDF"
compare "drawings-png@2x" "quarrix_run $work/drawings export-svg --scale 2" "rsvg_run $work/drawings png '-z 2'"
compare "drawings-pdf" "quarrix_run $work/drawings export-svg --svg-format pdf" "rsvg_run $work/drawings pdf '-f pdf'"
compare "icons-png@2x" "quarrix_run $work/icons export-svg --scale 2" "rsvg_run $work/icons png '-z 2'"

mkdir -p "$work/banner"
python3 "$here/make_drawings.py" "$work/banner" 1 60000 4000
/usr/bin/time -f "%M %e" -o "$work/banner.mem" "$quarrix" --cli export-svg --scale 1 "$work/banner/drawing000.svg" >/dev/null 2>&1
read -r peak seconds < "$work/banner.mem"
echo "60000 × 4000 PNG: $(vipsheader "$work/banner/drawing000.png" 2>/dev/null | cut -d' ' -f2) in ${seconds} s," \
     "peak memory $((peak / 1024)) MB (the whole picture would take $((60000 * 4000 * 4 / 1048576)) MB)"
rsvg-convert "$work/banner/drawing000.svg" -o "$work/banner/rsvg.png" 2>/dev/null && echo "  rsvg-convert managed it too" ||
  echo "  rsvg-convert refuses it (cairo surfaces stop at 32,767 pixels a side)"

echo "— Raster to Vector beside mkbitmap + potrace"
for picture in \
  /usr/share/icons/Adwaita/512x512/emblems/emblem-symbolic-link.png \
  /usr/share/qt6/doc/global/template/style/theqtcompany.png \
  /usr/share/icons/Adwaita/96x96/places/folder-documents-symbolic.symbolic.png \
  /usr/share/icons/Adwaita/96x96/places/user-home-symbolic.symbolic.png \
  /usr/share/icons/Adwaita/96x96/actions/edit-find-symbolic.symbolic.png \
  /usr/share/icons/Adwaita/96x96/actions/document-print-symbolic.symbolic.png \
  /usr/share/icons/Adwaita/96x96/devices/camera-photo-symbolic.symbolic.png \
  /usr/share/icons/Adwaita/96x96/status/weather-few-clouds-symbolic.symbolic.png; do
  [ -f "$picture" ] && cp "$picture" "$work/pictures/$(basename "$picture" .png | sed 's/\.symbolic$//').png"
done
# potrace reads bitmaps of one bit: the picture on white, in grey, then mkbitmap doubles it and
# cuts at mid grey. Its high-pass filter (on by default, for scans) is off: on clean pictures it
# hollows out every filled area.
potrace_one() {
  local base=${1%.png}
  vips flatten "$1" "$base.flat.v" --background 255 && vips colourspace "$base.flat.v" "$base.pgm" b-w
  mkbitmap -n -t 0.5 "$base.pgm" -o "$base.pbm" && potrace -s "$base.pbm" -o "$base.potrace.svg"
  rm -f "$base.flat.v" "$base.pgm" "$base.pbm"
}
export -f potrace_one
potrace_run() { local folder; folder=$(fresh "$work/pictures"); (cd "$folder" && ls *.png | xargs -P "$cores" -I{} bash -c 'potrace_one {}'); }
export -f potrace_run
hyperfine --shell bash --warmup 1 --runs 5 --export-json "$work/trace.json" \
  -n quarrix "quarrix_run $work/pictures vectorize --colors 2" -n potrace potrace_run >/dev/null

mkdir -p "$work/traced"
cp "$work"/pictures/*.png "$work/traced/"
"$quarrix" --cli vectorize --colors 2 "$work/traced" >/dev/null 2>&1 || true
(cd "$work/traced" && for p in "$work"/pictures/*.png; do potrace_one "$(basename "$p")"; done)

ink() {  # ink <png> <mask.v>: 255 where the picture on white is darker than mid grey
  vips flatten "$1" "$2.flat.v" --background 255
  vips colourspace "$2.flat.v" "$2.grey.v" b-w
  vips relational_const "$2.grey.v" "$2" less 128
  rm -f "$2.flat.v" "$2.grey.v"
}
mismatch() {  # mismatch <picture> <svg>: % of pixels whose ink differs once rendered back
  local width height
  width=$(vipsheader -f width "$1"); height=$(vipsheader -f height "$1")
  rsvg-convert -w "$width" -h "$height" "$2" -o "$2.back.png"
  ink "$1" "$work/a.v"; ink "$2.back.png" "$work/b.v"
  vips relational "$work/a.v" "$work/b.v" "$work/d.v" noteq
  python3 -c "print(f'{float(\"$(vips avg "$work/d.v")\") / 255 * 100:.2f}')"
}
kilobytes() { awk -v bytes="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", bytes / 1024 }'; }
printf '%-34s %9s %7s %9s %7s %9s %7s\n' picture "q paths" "q KB" "q error%" "p paths" "p KB" "p error%"
for picture in "$work"/traced/*.png; do
  case $picture in *.back.png) continue ;; esac
  base=${picture%.png}
  [ -f "$base.svg" ] || { echo "$(basename "$picture"): quarrix made no SVG"; continue; }
  printf '%-34s %9s %7s %9s %7s %9s %7s\n' "$(basename "$picture")" \
    "$(grep -o '<path' "$base.svg" | wc -l)" "$(kilobytes "$base.svg")" "$(mismatch "$picture" "$base.svg")" \
    "$(grep -o '<path' "$base.potrace.svg" | wc -l)" "$(kilobytes "$base.potrace.svg")" "$(mismatch "$picture" "$base.potrace.svg")"
done
python3 - "$work" <<'PY'
import json, sys
times = {r["command"]: r["mean"] for r in json.load(open(f"{sys.argv[1]}/trace.json"))["results"]}
print(f"trace time: quarrix {times['quarrix']:.2f} s, potrace {times['potrace']:.2f} s: ×{times['quarrix'] / times['potrace']:.2f}")
PY
echo "results in $work"
