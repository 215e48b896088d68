// The whole program as a user meets it: a shell session on a private X server (PrivateDisplay)
// with a window manager and a private session bus, its settings and runtime folder in a test's
// own folder. The steps are shell commands with helpers defined: start (starts the program with
// the arguments given it and waits for its main window, its id in $id), startHidden (starts it
// without a window and waits until it takes requests, its process in $app), stop, geometry (the
// window's "WxH X,Y") and waitFor (a visible window whose name matches, its id in $found). Steps
// add the processes they start in the background to $extra; they end with the session. Tesseract
// reads the screen on one thread: its OpenMP workers spin while they wait, which on a busy machine
// turns seconds into minutes.
#pragma once

#include "support/private_display.h"
#include "support/shell.h"
#include "support/temp_folder.h"

#include <string>

namespace quarrix::testing {

inline bool hasDesktopTools(const PrivateDisplay& display) {
    return !display.name().empty() &&
           commandOutput("for tool in openbox dbus-run-session import convert tesseract; do command -v $tool >/dev/null || "
                         "echo missing; done").empty();
}

// Runs `steps` in a session and returns everything it printed.
inline std::string desktopSession(const PrivateDisplay& display, const TempFolder& home, const std::string& steps) {
    const std::string script =
        "export OMP_THREAD_LIMIT=1 QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=" + shellQuoted((home / "config").string()) +
        " XDG_RUNTIME_DIR=" + shellQuoted(home.path().string()) + "; "
        "openbox >/dev/null 2>&1 & wm=$!; extra=; trap 'kill $wm $app $extra 2>/dev/null' EXIT; sleep 1; "
        "start() { " + shellQuoted(QUARRIX_BINARY) + " \"$@\" >/dev/null 2>&1 & app=$!; id=; "
        "  for i in $(seq 900); do id=$(xdotool search --onlyvisible --name '^Quarrix$' | head -1); "
        "    [ -n \"$id\" ] && break; sleep 0.1; done; [ -n \"$id\" ] || { echo no-window; exit 10; }; sleep 1; }; "
        "startHidden() { " + shellQuoted(QUARRIX_BINARY) + " --background >/dev/null 2>&1 & app=$!; "
        "  for i in $(seq 600); do dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
        "    org.freedesktop.DBus.NameHasOwner string:com.velmora.Quarrix 2>/dev/null | grep -q 'boolean true' && break; "
        "    sleep 0.1; done; }; "
        "stop() { kill $app; wait $app; }; "
        "waitFor() { found=; for i in $(seq 600); do found=$(xdotool search --onlyvisible --name \"$1\" | head -1); "
        "  [ -n \"$found\" ] && break; sleep 0.1; done; [ -n \"$found\" ] || { echo \"no window $1\"; exit 13; }; sleep 1; }; "
        "geometry() { xdotool getwindowgeometry $id | tr -d '\\n' | "
        "  sed 's/.*Position: \\([0-9]*\\),\\([0-9]*\\).*Geometry: \\([0-9x]*\\).*/\\3 \\1,\\2/'; }; " +
        steps;
    return commandOutput("DISPLAY=" + display.name() + " dbus-run-session -- bash -c " + shellQuoted(script) +
                         " 2>&1 </dev/null");
}

}  // namespace quarrix::testing
