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

# Put `quarrix` on the PATH, as the README's examples run it: a link in /usr/local/bin when run as
# root, in ~/.local/bin otherwise. A file there that is not a link (another install) is left alone.
if [ "$(id -u)" = 0 ]; then
  bin="${DESTDIR:-}/usr/local/bin"
else
  bin="$HOME/.local/bin"
fi
mkdir -p "$bin"
if [ -e "$bin/quarrix" ] && [ ! -L "$bin/quarrix" ]; then
  echo "Left $bin/quarrix alone: it is not a link this set-up made." >&2
else
  ln -sfn "$binary" "$bin/quarrix"
  case ":$PATH:" in
    *":$bin:"*) ;;
    *) echo "Linked $bin/quarrix; add $bin to your PATH to run \`quarrix\` by name." >&2 ;;
  esac
fi
