#!/usr/bin/env bash
# The desktop module must put its window on screen without any tool's libraries: the image,
# PDF, vector and video libraries come only with the libraries module or a tool module, opened
# when first needed. Fails naming each heavy library the desktop module would load at start.
#   desktop_module_libraries.sh <quarrix-desktop.so> <quarrix-desktop-libraries.so>
set -euo pipefail
desktop=$1
libraries=$2
heavy='lib(vips|heif|avcodec|avformat|avutil|swscale|swresample|x264|x265|dav1d|mupdf|qpdf|rsvg|cairo|poppler|tesseract|opencv|rlottie)'
loaded=$(ldd "$desktop")
if grep -q 'not found' <<<"$loaded"; then echo "unresolved libraries of $desktop:"; grep 'not found' <<<"$loaded"; exit 1; fi
if found=$(grep -oE "$heavy[^ ]*" <<<"$loaded" | sort -u) && [ -n "$found" ]; then
  echo "$desktop loads tool libraries at start:"
  echo "$found"
  exit 1
fi
# The other side: the libraries module holds the previews, so it must carry what they need.
# Read whole first: under pipefail, `ldd | grep -q` fails whenever grep stops reading before ldd
# has written everything (ldd then dies of SIGPIPE).
libraries_loaded=$(ldd "$libraries")
for needed in libvips libavformat; do
  grep -q "$needed" <<<"$libraries_loaded" || { echo "$libraries lacks $needed"; exit 1; }
done
# The editor's saves reach qpdf through its own module beside them.
qpdf_module=$(dirname "$libraries")/quarrix-qpdf.so
qpdf_loaded=$(ldd "$qpdf_module")
grep -q libqpdf <<<"$qpdf_loaded" || { echo "$qpdf_module lacks libqpdf"; exit 1; }
echo "ok: $(wc -l <<<"$loaded") libraries for the desktop module, none of a tool"
