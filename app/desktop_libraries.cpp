#include "app/desktop_libraries.h"

#include "app/first_frame.h"
#include "catalog/video_error.h"
#include "platform/diagnostics/debug_log.h"
#include "window/options_panel_model.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <exception>
#include <mutex>

namespace quarrix {

namespace {

std::atomic<bool> loaded = false;

// What a desktop answers when its module is missing or broken: no previews, the options with
// every choice offered, and videos that cannot be read. The jobs themselves report the module
// through the tool modules.
void fillWithoutLibraries(DesktopLibraries& libraries) {
    libraries.preview = [](const std::filesystem::path&, int) { return QImage(); };
    libraries.notificationThumbnail = [](const std::filesystem::path&) { return QImage(); };
    libraries.capabilitiesFor = [](Tool) { return OptionsCapabilities(); };
    libraries.inspectVideo = [](const std::filesystem::path&) -> VideoInfo { throw VideoError::unreadable(); };
    libraries.planVideo = [](const VideoInfo&, const ToolOptions&) { return VideoOps::Plan(); };
    libraries.estimatedVideoSize = [](const VideoInfo& info, const ToolOptions&) { return info.fileSize; };
    libraries.openEditors = [](const std::vector<std::filesystem::path>&, const ToolOptions&, EditorPasswordPrompt) {};
    libraries.confirmEditorsQuit = [] { return true; };
    libraries.applyLook = [](const ToolOptions&) {};
}

}  // namespace

const DesktopLibraries& desktopLibraries() {
    static DesktopLibraries libraries;
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            loadDesktopLibraries(libraries);
        } catch (const std::exception& error) {
            diagnostics::debugLog("desktop", error.what());
            fillWithoutLibraries(libraries);
        }
        loaded = true;
    });
    return libraries;
}

bool areDesktopLibrariesLoaded() { return loaded; }

void whenDesktopLibrariesLoaded(QObject* context, std::function<void()> then) {
    // Asked for while a window is being built: by the next turn of the event loop the asking
    // widget is in its window, and the loading waits for that window's first frame.
    QTimer::singleShot(0, context, [context = QPointer<QObject>(context), then = std::move(then)]() mutable {
        afterFirstFrame(qobject_cast<QWidget*>(context.data()), context, [context, then = std::move(then)]() mutable {
            QThreadPool::globalInstance()->start([context, then = std::move(then)]() mutable {
                desktopLibraries();
                QMetaObject::invokeMethod(QCoreApplication::instance(), [context, then = std::move(then)] {
                    if (context) then();
                }, Qt::QueuedConnection);
            });
        });
    });
}

}  // namespace quarrix
