// The tray panel and the activity pill on the screen's budget: how long the panel takes to open
// (built and shown, first and again), and how much processor time the resident program spends
// with the pill on screen, polling the pointer 30 times a second while progress arrives 4 times
// a second, as during a long job.
//   quarrix_menubar_bench [seconds of the pill run, default 60]
// Targets: panel open under 100 ms; the pill under 0.5 % of one core.
#include "app/app_state.h"
#include "app/real_services.h"
#include "menubar/notch_controller.h"
#include "menubar/status_bar_controller.h"
#include "menubar/status_panel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

using namespace quarrix;

class MemoryOptions : public OptionsStore {
public:
    ToolOptions load() override { return {}; }
    void save(const ToolOptions&) override {}
};

// A job that never ends on its own: it reports progress until stopped.
class SlowEngine : public ProcessorEngine {
public:
    ItemResults run(Tool, const Paths& files, const Paths&, const ToolOptions&, JobControl& control,
                    const Processor::ProgressReport& progress) override {
        const int total = int(files.size());
        for (int step = 0; !control.isCancelled(); ++step) {
            progress(0, total, (step % 1000) / 1000.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        ItemResults results;
        for (const auto& file : files) results.push_back(ItemResult::skipped(file, "Stopped"));
        return results;
    }
    Paths expand(const Paths& items, Subfolders) override { return items; }
    Paths files(Tool, const Paths& files) override { return files; }
};

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    AppServices services = defaultAppServices();
    services.engine = std::make_unique<SlowEngine>();
    services.optionsStore = std::make_unique<MemoryOptions>();
    AppState state(std::move(services));
    SystemClock clock;
    StatusBarController tray(state, clock, StatusBarController::Actions{});
    NotchController pill(state, [] {}, NotchController::desktopEnvironment(clock));

    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        tray.togglePanel();
        QApplication::processEvents();
        std::printf("panel open %s: %.1f ms\n", round == 0 ? "(first)" : "(again)", timer.nsecsElapsed() / 1e6);
        tray.togglePanel();
        QApplication::processEvents();
    }

    state.runFromFinder(Tool::Resize, {"/nowhere/a.png", "/nowhere/b.png"}, std::nullopt);
    QElapsedTimer wall;
    wall.start();
    const double before = processSeconds();
    QTimer::singleShot(seconds * 1000, &application, [&] {
        const double used = processSeconds() - before;
        std::printf("pill on screen for %d s during a job: %.3f %% of one core\n", seconds,
                    100.0 * used / (wall.nsecsElapsed() / 1e9));
        state.stop();
        QTimer::singleShot(500, &application, &QApplication::quit);
    });
    return application.exec();
}
