// Runs one tool over one folder through the application state's queue, headless, as the desktop
// program would for a request from the file manager, and measures how responsive the main thread
// stays while the engine's progress pours in: a 1 ms timer notes every gap between its ticks,
// and the longest gaps (above the timer's own interval) are the stalls a window would show.
//   quarrix_app_bench <command-line tool name> <folder> <output folder> [--stalls]
// Exit status: 0 when the job ended with every file done, 1 otherwise, 64 on a usage error.
#include "app/app_state.h"
#include "app/real_services.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using namespace quarrix;

// The bench never touches the user's stored settings.
class MemoryOptions : public OptionsStore {
public:
    ToolOptions load() override { return {}; }
    void save(const ToolOptions&) override {}
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: quarrix_app_bench <tool> <folder> <output folder> [--stalls]\n", stderr);
        return 64;
    }
    const auto tool = toolFromCliName(argv[1]);
    if (!tool) {
        std::fprintf(stderr, "unknown tool %s\n", argv[1]);
        return 64;
    }
    const bool reportsStalls = argc > 4 && std::strcmp(argv[4], "--stalls") == 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    AppServices services = defaultAppServices();
    services.optionsStore = std::make_unique<MemoryOptions>();
    AppState state(std::move(services));
    state.updateOptions([&](ToolOptions& options) {
        options.revealWhenDone = false;
        options.outputLocation = OutputLocation::Custom;
        options.customOutputPath = argv[3];
    });

    // What a window bound to the state would do with every change: read the values.
    std::size_t observed = 0;
    QObject::connect(&state, &AppState::progressChanged, &state, [&](double) { ++observed; });
    QObject::connect(&state, &AppState::statusChanged, &state, [&](const QString& status) { observed += status.size(); });

    QElapsedTimer clock;
    std::vector<double> gaps;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    qint64 lastTick = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (state.isRunning() && state.currentTotal() > 0) gaps.push_back(static_cast<double>(now - lastTick) / 1e6);
        lastTick = now;
    });
    QObject::connect(&state, &AppState::isRunningChanged, &application, [&](bool running) {
        if (!running) QCoreApplication::quit();
    });

    clock.start();
    if (reportsStalls) probe.start();
    state.runFromFinder(*tool, {argv[2]}, std::nullopt);
    QGuiApplication::exec();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;

    const JobRecord& record = state.history().front();
    std::printf("%s: %s (%.2f s)\n", record.headline().toUtf8().constData(), record.summary.toUtf8().constData(), seconds);
    if (reportsStalls)
        std::printf("main-thread gaps over %zu ticks: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", gaps.size(),
                    percentile(gaps, 0.5), percentile(gaps, 0.99), gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()));
    return record.hadFailures || record.wasStopped ? 1 : 0;
}
