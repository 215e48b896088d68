#!/usr/bin/env bash
# The set-up step puts `quarrix` on the PATH: ~/.local/bin for a user, /usr/local/bin for root
# (under DESTDIR here), and leaves a file there that it did not make. Everything happens in a
# temporary home; `id` is a stand-in, so the root branch never touches the real system.
set -euo pipefail
script="$1/scripts/install-data/desktop-entry.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/fake" "$work/build"
touch "$work/build/quarrix"
as() { printf '#!/bin/sh\necho %s\n' "$1" >"$work/fake/id"; chmod +x "$work/fake/id"; }
run() { HOME="$work/home" XDG_DATA_HOME="$work/data" DESTDIR="$work/root" QUARRIX_BUILD_DIR="$work/build" \
  PATH="$work/fake:$PATH" bash "$script" 2>/dev/null; }
fail() { echo "FAIL: $*"; exit 1; }

as 1000; run
[ "$(readlink "$work/home/.local/bin/quarrix")" = "$work/build/quarrix" ] || fail "user link"
[ ! -e "$work/root/usr/local/bin/quarrix" ] || fail "a user's set-up linked into /usr/local/bin"
grep -q "^Exec=$work/build/quarrix %F" "$work/data/applications/com.velmora.Quarrix.desktop" || fail "desktop entry"

as 0; run
[ "$(readlink "$work/root/usr/local/bin/quarrix")" = "$work/build/quarrix" ] || fail "root link"

rm "$work/root/usr/local/bin/quarrix"; echo other >"$work/root/usr/local/bin/quarrix"
run
[ "$(cat "$work/root/usr/local/bin/quarrix")" = other ] || fail "replaced a file it did not make"
echo ok
