#!/usr/bin/env bash
# Builds the Quarrix menu module for the file manager (Nautilus 43) and installs it into the
# folder Nautilus loads its extensions from, so a right-click on files offers the Quarrix tools.
# Only the module and the plain-C++ catalog it links are built here, in the same build folder
# the program uses. Quick when the installed module is already up to date. The folder is the
# system's, so installing needs root; otherwise this says how and leaves the rest of the set-up
# alone. Nautilus loads new modules when it starts again (`nautilus -q`).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${QUARRIX_BUILD_DIR:-$here/build}"
if ! folder="$(pkg-config --variable=extensiondir libnautilus-extension-4 2>/dev/null)" || [ -z "$folder" ]; then
  echo "Nautilus extension development files are missing (libnautilus-extension-dev): file manager menu not installed." >&2
  exit 0
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target quarrix_nautilus >/dev/null
module="$build/libquarrix-nautilus.so"
installed="$folder/libquarrix-nautilus.so"
if cmp -s "$module" "$installed"; then
  exit 0
fi
if ! mkdir -p "$folder" 2>/dev/null || [ ! -w "$folder" ]; then
  echo "To add Quarrix to the file manager's menu, run as root: bash $here/scripts/install-data/nautilus-extension.sh" >&2
  exit 0
fi
# Replace by renaming: a running Nautilus has the old module mapped, and writing into it in
# place would crash it.
install -m 0644 "$module" "$installed.new"
mv -f "$installed.new" "$installed"
echo "Installed the file manager menu: $installed (restart Nautilus with: nautilus -q)" >&2
