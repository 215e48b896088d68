// The desktop's reach into the heavy libraries: picture, page and video previews (libvips,
// MuPDF, librsvg, FFmpeg), a video's facts and its encoding plan, what this computer can write,
// a finished job's notification preview, and the PDF editor's windows. None of it is needed to
// show the window, so it is a table of functions filled in on first use: the program opens the
// module quarrix-desktop-libraries.so beside the executable (app/desktop_libraries_loader.cpp),
// while the static libraries that tests and benchmarks link fill the table in directly
// (app/desktop_libraries_builtin.cpp). Whatever runs in the module gets its state from the
// caller: the module keeps copies of the static libraries it links, not their singletons.
#pragma once

#include "catalog/tool.h"
#include "catalog/tool_options.h"
#include "convert/media/video/video_info.h"
#include "convert/media/video/video_ops.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace quarrix {

struct OptionsCapabilities;

using EditorPasswordPrompt = std::optional<std::string> (*)(QWidget* window, const QString& fileName, bool again);

struct DesktopLibraries {
    QImage (*preview)(const std::filesystem::path& file, int pixelSize) = nullptr;
    // A finished job's preview for its notification (NotificationArt::thumbnail).
    QImage (*notificationThumbnail)(const std::filesystem::path& file) = nullptr;
    OptionsCapabilities (*capabilitiesFor)(Tool tool) = nullptr;
    VideoInfo (*inspectVideo)(const std::filesystem::path& file) = nullptr;
    VideoOps::Plan (*planVideo)(const VideoInfo& info, const ToolOptions& options) = nullptr;
    std::int64_t (*estimatedVideoSize)(const VideoInfo& info, const ToolOptions& options) = nullptr;
    void (*openEditors)(const std::vector<std::filesystem::path>& files, const ToolOptions& options,
                        EditorPasswordPrompt prompt) = nullptr;
    bool (*confirmEditorsQuit)() = nullptr;
    // The theme and appearance for the module's own copy of the look, which its editor windows
    // paint with: set on every opening and whenever the options change them.
    void (*applyLook)(const ToolOptions& options) = nullptr;
};

// The table, loading it the first time. Thread-safe. When the module cannot be loaded the
// reason goes to the debug log and every entry answers as if nothing could be read.
const DesktopLibraries& desktopLibraries();
// Whether the table has been loaded: quitting asks the editors only when they can exist.
bool areDesktopLibrariesLoaded();
// Loads the table off the main thread once the window of `context` (a widget, or any object) has
// drawn its first frame, then calls `then` on the main thread unless `context` is gone.
void whenDesktopLibrariesLoaded(QObject* context, std::function<void()> then);

// Fills the table: defined by the program (opening the module) and by the static libraries
// (filling it in directly).
void loadDesktopLibraries(DesktopLibraries& libraries);
// The real functions, as the module and the static libraries hand them out.
void fillDesktopLibraries(DesktopLibraries& libraries);

}  // namespace quarrix
