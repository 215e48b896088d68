#!/usr/bin/env bash
# Start-up time of the program's main paths beside plain process starts: the command line's usage
# and error paths, a one-file Markdown run (beside pandoc), a picture and a PDF tool (which load
# their modules), and a second desktop start handing its request to the running copy over the
# session bus (beside notify-send). For each path it also counts the shared libraries the process
# ends up with. Targets: under 30 ms for the usage, error and Markdown paths; the hand-over
# within 2× a notify-send start. The hand-over is also timed beside the same call made by a
# program of QtCore and QtDBus alone (bench/app/handover_floor.cpp), the least Qt can do.
#   bash bench/app/startup.sh [build folder or quarrix executable]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
target=${1:-$here/../../build}
if [ -d "$target" ]; then quarrix=$(cd "$target" && pwd)/quarrix; else quarrix=$(cd "$(dirname "$target")" && pwd)/$(basename "$target"); fi
[ -x "$quarrix" ] || { echo "no quarrix at $quarrix (build first)"; exit 1; }
command -v hyperfine >/dev/null || { echo "needs hyperfine (apt-get install hyperfine)"; exit 1; }
work=$(mktemp -d /tmp/quarrix-bench-startup-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/out"

# Inputs: a small web page, a small PNG and two one-page PDFs.
{
  echo '<html><head><title>Notes</title></head><body><h1>Release notes</h1>'
  for i in $(seq 1 40); do echo "<p>Paragraph $i with <b>bold</b>, <i>italic</i> and a <a href=\"https://example.org/$i\">link</a>.</p>"; done
  echo '<ul><li>one</li><li>two</li></ul></body></html>'
} >"$work/page.html"
for name in a b; do
  cat >"$work/$name.pdf" <<'PDF'
%PDF-1.4
1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj
2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj
3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >> endobj
trailer << /Root 1 0 R >>
%%EOF
PDF
done
have_picture=0
if command -v vips >/dev/null; then vips black "$work/picture.png" 64 48 && have_picture=1; fi

libraries() {  # the shared libraries a run has initialised, dlopened ones included
  LD_DEBUG=files "$@" 2>&1 >/dev/null | grep -c 'calling init:' || true
}

runs=(--warmup 3 --runs 40 -N)
clean="find $work/out -mindepth 1 -delete"
commands=(-n "true" "true"
          -n "quarrix --cli (usage)" "$quarrix --cli"
          -n "quarrix --cli no-such-tool (error)" "$quarrix --cli no-such-tool x")
hyperfine "${runs[@]}" -i --export-markdown "$work/basic.md" "${commands[@]}" >/dev/null
cat "$work/basic.md"
echo

markdown=(-n "quarrix --cli markdown page.html" "$quarrix --cli markdown $work/page.html --out $work/out")
command -v pandoc >/dev/null && markdown+=(-n "pandoc page.html -o page.md" "pandoc $work/page.html -o $work/out/page.md")
hyperfine "${runs[@]}" --prepare "$clean" --export-markdown "$work/markdown.md" "${markdown[@]}" >/dev/null
cat "$work/markdown.md"
echo

tools=(-n "quarrix --cli merge-pdfs a.pdf b.pdf" "$quarrix --cli merge-pdfs $work/a.pdf $work/b.pdf --out $work/out")
((have_picture)) && tools+=(-n "quarrix --cli rotate picture.png" "$quarrix --cli rotate $work/picture.png --out $work/out")
hyperfine --warmup 2 --runs 15 -N --prepare "$clean" --export-markdown "$work/tools.md" "${tools[@]}" >/dev/null
cat "$work/tools.md"
echo

echo "Shared libraries loaded:"
printf '  %-40s %s\n' "quarrix --cli (usage)" "$(libraries "$quarrix" --cli)"
printf '  %-40s %s\n' "quarrix --cli markdown page.html" "$(libraries "$quarrix" --cli markdown "$work/page.html" --out "$work/out")"
printf '  %-40s %s\n' "quarrix --cli merge-pdfs" "$(libraries "$quarrix" --cli merge-pdfs "$work/a.pdf" "$work/b.pdf" --out "$work/out")"
((have_picture)) && printf '  %-40s %s\n' "quarrix --cli rotate picture.png" "$(libraries "$quarrix" --cli rotate "$work/picture.png" --out "$work/out")"
command -v notify-send >/dev/null && printf '  %-40s %s\n' "notify-send --help" "$(libraries notify-send --help)"
echo

# The hand-over: a private session bus, the running copy without a display, and later starts
# that ask it to pause or resume (nothing runs, so nothing changes).
if ! command -v dbus-run-session >/dev/null; then echo "hand-over: needs dbus-run-session (apt-get install dbus-daemon)"; exit 0; fi
reference="true"
command -v notify-send >/dev/null && reference="notify-send --help"
# The same call from a program that is only QtCore and QtDBus, when the build folder has it.
floor=$(dirname "$quarrix")/bench/quarrix_handover_floor
[ -x "$floor" ] || floor=""
export QUARRIX work reference floor
QUARRIX=$quarrix dbus-run-session -- bash -c '
  set -euo pipefail
  mkdir -m 700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen
  "$QUARRIX" --background >/dev/null 2>&1 &
  first=$!
  trap "kill $first 2>/dev/null || true" EXIT
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:com.velmora.Quarrix 2>/dev/null | grep -q "boolean true" && break
    sleep 0.1
  done
  floors=()
  [ -n "$floor" ] && floors=(-n "QtCore + QtDBus alone, same call" "$floor")
  hyperfine --warmup 3 --runs 40 -N --export-markdown "$work/handover.md" \
    -n "hand-over (quarrix --toggle-pause)" "$QUARRIX --toggle-pause" "${floors[@]}" -n "$reference" "$reference" >/dev/null
  cat "$work/handover.md"
  echo
  printf "  %-40s %s\n" "libraries of the hand-over" "$(LD_DEBUG=files "$QUARRIX" --toggle-pause 2>&1 >/dev/null | grep -c "calling init:" || true)"
'
