#!/usr/bin/env bash
# strip-metadata and images-to-pdf beside the command lines a user would script for the same
# results: `exiftool -all= -tagsfromfile @ -icc_profile -orientation` (every tag removed but the
# colour profile and the orientation, the picture data copied as it is) and `img2pdf` (every JPEG
# embedded as its own bytes, one page each). Neither side re-encodes a picture, so the time is
# reading, checking and copying; Quarrix also decodes every picture once to refuse damaged ones.
# Photos of 12 MP (4000 × 3000) with camera details and GPS, every other one a progressive JPEG
# (which decodes several times slower than a baseline one). Reports wall and CPU time as ratios
# to Quarrix, and a checksum of Quarrix's outputs, to compare two builds' files.
# Target: at most 1.0× the time of each.
#   bash bench/images/strip_and_pdf.sh [build folder] [photo count]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
count=${2:-12}
quarrix=$(cd "$build" && pwd)/quarrix
for tool in vips exiftool img2pdf hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install libvips-tools libimage-exiftool-perl img2pdf hyperfine)"; exit 1; }
done
work=$(mktemp -d /tmp/quarrix-bench-strip-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sources"

source "$here/photo_like.sh"
for n in $(seq 1 "$count"); do
  variant=$(( (n - 1) % 4 + 1 ))
  interlace=$([ $((n % 2)) -eq 0 ] && echo ",interlace" || true)
  [ -f "$work/seed$variant.v" ] || photo_like 4000 3000 "$variant" "$work/seed$variant.v"
  vips copy "$work/seed$variant.v" "$work/sources/photo$(printf %03d "$n").jpg[Q=90$interlace]"
done
rm -f "$work"/seed*.v
exiftool -q -overwrite_original -Make=Quarrix -Model="Bench Camera" -DateTimeOriginal="2024:05:01 10:00:00" \
  -Artist="Bench" -GPSLatitude=48.85 -GPSLatitudeRef=N -GPSLongitude=2.35 -GPSLongitudeRef=E \
  -ImageDescription="A photo for the bench" "$work/sources"
echo "sources: $count photos, $(du -sh "$work/sources" | cut -f1), every other one progressive"

fresh() {  # a new folder holding the sources (hard links: outputs land beside them)
  local folder; folder=$(mktemp -d "$work/runs-XXXXXX")
  ln "$work"/sources/*.jpg "$folder/"
  echo "$folder"
}
export -f fresh
export quarrix work

declare -A quarrixCommand=(
  [strip]='folder=$(fresh); "$quarrix" --cli strip-metadata "$folder" >/dev/null 2>&1'
  [pdf]='folder=$(fresh); "$quarrix" --cli images-to-pdf "$folder" >/dev/null 2>&1')
declare -A referenceCommand=(
  [strip]='folder=$(fresh); mkdir "$folder/out"; exiftool -q -all= -tagsfromfile @ -icc_profile -orientation -o "$folder/out/" "$folder"/*.jpg'
  [pdf]='folder=$(fresh); img2pdf "$folder"/*.jpg -o "$folder/out.pdf"')
declare -A referenceName=([strip]=exiftool [pdf]=img2pdf)

for job in strip pdf; do
  hyperfine --shell bash --warmup 1 --runs 5 --export-json "$work/$job.json" \
    -n quarrix "${quarrixCommand[$job]}" -n "${referenceName[$job]}" "${referenceCommand[$job]}" >/dev/null
  rm -rf "$work"/runs-*
  # Quarrix's outputs once more, for their checksum.
  folder=$(fresh)
  bash -c "folder=$folder; ${quarrixCommand[$job]#*;}"
  # images-to-pdf names the one PDF of a folder after it, beside it.
  sum=$({ find "$folder" -maxdepth 1 -type f ! -name 'photo???.jpg'; ls "$folder.pdf" 2>/dev/null || true; } | sort |
        xargs cat | sha256sum | cut -c1-16)
  rm -rf "$work"/runs-*
  python3 - "$work/$job.json" "$job" "${referenceName[$job]}" "$sum" <<'PY'
import json, sys
path, job, reference, checksum = sys.argv[1:]
results = {r["command"]: r for r in json.load(open(path))["results"]}
ours, theirs = results["quarrix"], results[reference]
cpu = lambda r: r["user"] + r["system"]
print(f"{job}: quarrix {ours['mean']:.2f} s ({cpu(ours):.1f} s CPU), {reference} {theirs['mean']:.2f} s"
      f" ({cpu(theirs):.1f} s CPU): time ×{ours['mean'] / theirs['mean']:.2f}, CPU ×{cpu(ours) / cpu(theirs):.2f};"
      f" outputs {checksum}")
PY
done
