// The table's real functions. In the program they live in the module quarrix-desktop-libraries.so
// (app/desktop_libraries_entry.cpp); the static libraries fill the table with them directly.
#include "app/desktop_libraries.h"

#include "app/notification_art.h"
#include "editor/window/editor_window_dialogs.h"
#include "editor/window/pdf_editor_window.h"
#include "look/theme_center.h"
#include "window/options_panel_model.h"
#include "window/thumbnail_loader.h"

namespace quarrix {

// Sets every pointer in the table. They start out null, so a new entry in the struct needs a line
// here too, or a call through it would crash.
void fillDesktopLibraries(DesktopLibraries& libraries) {
    libraries.preview = makePreview;
    libraries.notificationThumbnail = NotificationArt::thumbnail;
    libraries.capabilitiesFor = OptionsCapabilities::probe;
    libraries.inspectVideo = VideoOps::inspect;
    libraries.planVideo = VideoOps::plan;
    libraries.estimatedVideoSize = VideoOps::estimatedSize;
    libraries.openEditors = [](const std::vector<std::filesystem::path>& files, const ToolOptions& options,
                               EditorPasswordPrompt prompt) {
        // A null prompt leaves the one already set. This and the look come before open(), so that
        // the first window already has both.
        if (prompt) editor::editorPrompts().password = prompt;
        applyLook(options);
        editor::PdfEditorWindow::open(files, options);
    };
    libraries.confirmEditorsQuit = [] { return editor::PdfEditorWindow::confirmQuit(); };
    libraries.applyLook = applyLook;
}

// The loader's file defines this same function, so a binary may link just one of the two.
void loadDesktopLibraries(DesktopLibraries& libraries) { fillDesktopLibraries(libraries); }

}  // namespace quarrix
