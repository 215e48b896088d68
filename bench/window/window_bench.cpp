// The main window's two heavy paths, headless:
//   window_bench thumbnails <folder>   previews of every file at 72 px through the shared loader
//                                      (three at a time), then the wall time per file and the
//                                      peak memory
//   window_bench drop <folder>         the folder handed to the application state as a drop, and
//                                      the time until the files panel reads "N images ready"
// Exit status: 0 on success, 1 when a preview or the headline did not come, 64 on a usage error.
#include "app/app_state.h"
#include "app/real_services.h"
#include "engine/file_collector.h"
#include "window/files_panel_model.h"
#include "window/thumbnail_loader.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace {

using namespace quarrix;

class MemoryOptions : public OptionsStore {
public:
    ToolOptions load() override { return {}; }
    void save(const ToolOptions&) override {}
};

long peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

int thumbnails(const std::filesystem::path& folder) {
    const Paths files = FileCollector::expand({folder}, Subfolders::Skip);
    QElapsedTimer timer;
    timer.start();
    std::size_t answered = 0, made = 0;
    QObject context;
    for (const auto& file : files)
        ThumbnailLoader::shared().load(file, 72, &context, [&](const QImage& preview) {
            ++answered;
            if (!preview.isNull()) ++made;
            if (answered == files.size()) QCoreApplication::quit();
        });
    if (!files.empty()) QCoreApplication::exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("%zu previews of %zu files in %.2f s (%.1f ms per file), peak memory %ld MB\n", made, files.size(),
                seconds, files.empty() ? 0 : seconds * 1000 / double(files.size()), peakMegabytes());
    return made == files.size() ? 0 : 1;
}

int drop(const std::filesystem::path& folder) {
    AppServices services = defaultAppServices();
    services.optionsStore = std::make_unique<MemoryOptions>();
    AppState state(std::move(services));
    state.setSelectedTool(Tool::Grayscale);
    QElapsedTimer timer;
    QString headline;
    const auto check = [&] {
        if (state.isScanning() || state.inputs().empty()) return;
        headline = FilesPanelModel::make(FilesPanelSnapshot::of(state)).headline;
        QCoreApplication::quit();
    };
    QObject::connect(&state, &AppState::isScanningChanged, check);
    QObject::connect(&state, &AppState::expandedChanged, check);
    timer.start();
    state.add({folder});
    QCoreApplication::exec();
    std::printf("\"%s\" after %.1f ms, peak memory %ld MB\n", qPrintable(headline), timer.nsecsElapsed() / 1e6,
                peakMegabytes());
    return headline.endsWith(QStringLiteral(" ready")) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "thumbnails") != 0 && std::strcmp(argv[1], "drop") != 0)) {
        std::fputs("usage: window_bench thumbnails|drop <folder>\n", stderr);
        return 64;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const std::filesystem::path folder = argv[2];
    return std::strcmp(argv[1], "thumbnails") == 0 ? thumbnails(folder) : drop(folder);
}
