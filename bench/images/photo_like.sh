# Photo-like material for the image benchmarks: smooth colour fields with fine grain. Sourced.
#   photo_like <width> <height> <variant 1…4> <output file with libvips save options>
photo_like() {
  local width=$1 height=$2 n=$3 output=$4 scratch
  scratch=$(mktemp -d /tmp/quarrix-photo-XXXXXX)
  # Seeded: the same photos every run, so two builds' outputs can be compared byte for byte.
  vips gaussnoise "$scratch/grain.v" "$width" "$height" --sigma 12 --mean 0 --seed "$n"
  vips xyz "$scratch/xyz.v" "$width" "$height"
  vips bandmean "$scratch/xyz.v" "$scratch/ramp.v"
  vips linear "$scratch/ramp.v" "$scratch/r.v" "0.$((n + 2))" 20
  vips linear "$scratch/ramp.v" "$scratch/g.v" 0.02 "$((40 * n))"
  vips linear "$scratch/ramp.v" "$scratch/b.v" 0.01 150
  vips bandjoin "$scratch/r.v $scratch/g.v $scratch/b.v" "$scratch/rgb.v"
  vips add "$scratch/rgb.v" "$scratch/grain.v" "$scratch/photo.v"
  vips cast "$scratch/photo.v" "$output" uchar
  rm -rf "$scratch"
}
