#!/usr/bin/env bash
# Installs the desktop entry, the icon and the session-bus service for the current user, pointing
# at this checkout's built program, so the desktop's launcher finds Quarrix and the file manager's
# menu can start it in the background. No URL scheme is registered: tool links
# reach the program only from the same user's file-manager integration or its command line.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
binary="${QUARRIX_BUILD_DIR:-$here/build}/quarrix"
data="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$data/applications" "$data/icons/hicolor/scalable/apps" "$data/dbus-1/services"
sed "s|^Exec=quarrix|Exec=$binary|" "$here/packaging/com.velmora.Quarrix.desktop" \
  >"$data/applications/com.velmora.Quarrix.desktop.new"
mv "$data/applications/com.velmora.Quarrix.desktop.new" "$data/applications/com.velmora.Quarrix.desktop"
cp "$here/packaging/icons/com.velmora.Quarrix.svg" "$data/icons/hicolor/scalable/apps/com.velmora.Quarrix.svg"
sed "s|^Exec=quarrix|Exec=$binary|" "$here/packaging/dbus/com.velmora.Quarrix.service" \
  >"$data/dbus-1/services/com.velmora.Quarrix.service"
