#!/usr/bin/env bash
# The image tools beside the command lines a user would script: 24 photos (by default) of 12 MP (4000 × 3000
# JPEG) through resize to 1920, convert to WebP and compress (JPEG at quality 60, at most 2560
# pixels a side), beside `vips thumbnail` / `vips copy` run over all cores with xargs -P and
# ImageMagick's `mogrify`. Reports wall time, CPU time, peak memory and output bytes as ratios to
# Quarrix. Where the WebP time goes: webp-notes.md. How small compress's JPEGs come out beside
# jpegtran -optimize and libvips with mozjpeg's settings: jpeg_sizes.sh. strip-metadata and
# images-to-pdf beside exiftool and img2pdf: strip_and_pdf.sh.
# Targets: resize within 1.5× of the libvips command line, under 0.3× of ImageMagick's time, and
# less peak memory than ImageMagick.
#   bash bench/images/run.sh [build folder] [photo count]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
count=${2:-24}
quarrix=$(cd "$build" && pwd)/quarrix
for tool in vips mogrify hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install libvips-tools imagemagick hyperfine)"; exit 1; }
done
cores=$(nproc)
work=$(mktemp -d /tmp/quarrix-bench-images-XXXXXX)
trap 'rm -rf "$work/runs"' EXIT
mkdir -p "$work/sources" "$work/runs"

# Four different pictures linked to make the set (decoding cost does not depend on whether the
# bytes repeat).
source "$here/photo_like.sh"
for n in 1 2 3 4; do
  photo_like 4000 3000 "$n" "$work/seed$n.jpg[Q=90]"
done
for n in $(seq 1 "$count"); do
  ln "$work/seed$(( (n - 1) % 4 + 1 )).jpg" "$work/sources/photo$(printf %03d "$n").jpg"
done
echo "sources: $count photos, $(du -sh "$work/sources" | cut -f1) (hard links of 4)"

fresh() {  # a new folder holding the sources (hard links: outputs land beside them)
  local folder; folder=$(mktemp -d "$work/runs/XXXXXX")
  ln "$work"/sources/*.jpg "$folder/"
  echo "$folder"
}
quarrix_run() { "$quarrix" --cli "$@" "$(fresh)" >/dev/null 2>&1; }
vips_each() {  # vips_each <vips command words with {} for the source>
  local folder; folder=$(fresh)
  (cd "$folder" && ls photo*.jpg | xargs -P "$cores" -I{} sh -c "$1")
}
mogrify_run() { local folder; folder=$(fresh); mkdir "$folder/out"; (cd "$folder" && mogrify -path out "$@" photo*.jpg); }
export -f fresh quarrix_run vips_each mogrify_run
export quarrix work cores

declare -A quarrixCommand=(
  [resize]="quarrix_run resize --size 1920"
  [webp]="quarrix_run convert --format webp --quality 0.9"
  [compress]="quarrix_run compress --format jpg --quality 0.6 --size 2560")
declare -A vipsCommand=(
  [resize]="vips_each 'vips thumbnail {} {}-1920.jpg[Q=92] 1920'"
  [webp]="vips_each 'vips copy {} {}.webp[Q=90]'"
  [compress]="vips_each 'vips thumbnail {} {}-c.jpg[Q=60] 2560 --size down'")
declare -A magickCommand=(
  [resize]="mogrify_run -resize 1920x1920 -quality 92"
  [webp]="mogrify_run -format webp -quality 90"
  [compress]="mogrify_run -resize '2560x2560>' -quality 60")

for job in resize webp compress; do
  hyperfine --shell bash --warmup 0 --runs 2 --export-json "$work/$job.json" \
    -n quarrix "${quarrixCommand[$job]}" -n vips "${vipsCommand[$job]}" -n mogrify "${magickCommand[$job]}" >/dev/null
  # One more run of each for peak memory and output bytes. GNU time reports the largest single
  # process; the libvips runs have `cores` of them at once, so theirs is counted that many times.
  for tool in quarrix vips mogrify; do
    case $tool in
      quarrix) command=${quarrixCommand[$job]} ;;
      vips) command=${vipsCommand[$job]} ;;
      mogrify) command=${magickCommand[$job]} ;;
    esac
    before=$(ls "$work/runs")
    /usr/bin/time -f "%M" -o "$work/$job-$tool.mem" bash -c "$command"
    folder=$(comm -13 <(echo "$before") <(ls "$work/runs"))
    # Everything in the run folder that is not a source is an output.
    find "$work/runs/$folder" -type f ! -path "$work/runs/$folder/photo???.jpg" -printf '%s\n' |
      awk '{ s += $1 } END { print s + 0 }' \
      > "$work/$job-$tool.bytes"
    rm -rf "$work/runs/$folder"
  done
  python3 - "$work" "$job" "$cores" <<'PY'
import json, sys
work, job, cores = sys.argv[1], sys.argv[2], int(sys.argv[3])
results = json.load(open(f"{work}/{job}.json"))["results"]
times = {r["command"]: r["mean"] for r in results}
# CPU time (user + system of every process a run starts): the fair measure on a busy machine.
cpus = {r["command"]: r["user"] + r["system"] for r in results}
def read(tool, kind):
    value = float(open(f"{work}/{job}-{tool}.{kind}").read().split()[-1])
    return value * cores if (tool, kind) == ("vips", "mem") else value
print(f"{job}: quarrix {times['quarrix']:.2f} s, {cpus['quarrix']:.1f} s CPU, {read('quarrix','mem')/1024:.0f} MB peak,"
      f" {read('quarrix','bytes')/1e6:.1f} MB out")
for tool in ("vips", "mogrify"):
    print(f"  vs {tool:8} time ×{times['quarrix']/times[tool]:.2f} · CPU ×{cpus['quarrix']/cpus[tool]:.2f}"
          f" · peak memory ×{read('quarrix','mem')/read(tool,'mem'):.2f}"
          f" · output bytes ×{read('quarrix','bytes')/max(read(tool,'bytes'),1):.2f}   ({times[tool]:.2f} s, {cpus[tool]:.1f} s CPU)")
PY
done
echo "results in $work"
