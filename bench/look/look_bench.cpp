// What a full repaint of a window's look costs: a 1440 × 900 window background with six cards on
// it, in every theme, at 1× and 2×, with the shadow cache on and off. Prints the median and the
// slowest of the timed frames in milliseconds of the process's CPU time, and the median wall time; a frame should
// stay well under 16 ms at 1×.
#include "look/pastel_background.h"
#include "look/surface.h"
#include "look/theme_center.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <string>
#include <ctime>
#include <vector>

using namespace quarrix;

namespace {

// CPU time of the process (Qt's raster engine may spread large fills over threads, all counted):
// on a shared machine wall time would mostly measure the neighbours.
double cpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void paintWindow(QPainter& painter, const QRectF& window, bool withCards) {
    paintPastelBackground(painter, window, false);
    if (!withCards) return;
    const SurfaceEnvironment environment{};
    // A sidebar, a main column and four cards inside it, as the main window lays them out.
    paintSurface(painter, QRectF(16, 16, 280, window.height() - 32), SurfaceLevel::Container, 16, Border::Solid, environment);
    paintSurface(painter, QRectF(312, 16, window.width() - 328, window.height() - 32), SurfaceLevel::Panel, 16, Border::Solid, environment);
    for (int index = 0; index < 4; ++index) {
        const QRectF card(336 + (index % 2) * 540, 40 + (index / 2) * 420, 520, 396);
        paintSurface(painter, card, SurfaceLevel::Card, 12, index == 3 ? Border::Dashed : Border::Solid, environment);
    }
}

struct Result {
    double median, slowest, wallMedian;
};

Result measure(qreal scale, int frames, bool withCards) {
    const QSize window(1440, 900);
    QImage image(window * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    std::vector<double> times, walls;
    for (int frame = 0; frame < frames + 2; ++frame) {
        const double start = cpuMilliseconds();
        QElapsedTimer wall;
        wall.start();
        QPainter painter(&image);
        paintWindow(painter, QRectF(QPointF(0, 0), QSizeF(window)), withCards);
        painter.end();
        // The first two frames fill the cache and warm up; they are not counted.
        if (frame >= 2) {
            times.push_back(cpuMilliseconds() - start);
            walls.push_back(double(wall.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(times.begin(), times.end());
    std::sort(walls.begin(), walls.end());
    return {times[times.size() / 2], times.back(), walls[walls.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int frames = argc > 1 ? std::max(3, std::atoi(argv[1])) : 20;
    // "cached" as the second argument skips the slow runs without the cache (for profiling).
    const bool cachedOnly = argc > 2 && std::string(argv[2]) == "cached";
    const std::pair<AppTheme, const char*> themes[] = {{AppTheme::Classic, "classic"}, {AppTheme::Pearl, "pearl"},
                                                       {AppTheme::Espresso, "espresso"}, {AppTheme::Graphite, "graphite"},
                                                       {AppTheme::Mist, "mist"}};
    std::printf("| theme | scale | shadow cache | median CPU ms | slowest CPU ms | median wall ms |\n|---|---|---|---|---|---|\n");
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::Light);
    for (const qreal scale : {1.0, 2.0}) {
        const Result background = measure(scale, frames, false);
        std::printf("| background alone | %g× | – | %.2f | %.2f | %.2f |\n", scale, background.median, background.slowest, background.wallMedian);
    }
    for (const auto& [theme, name] : themes) {
        ThemeCenter::shared().apply(theme, AppAppearance::Light);
        for (const qreal scale : {1.0, 2.0}) {
            for (const bool cached : {true, false}) {
                if (cachedOnly && !cached) continue;
                ShadowCache::setEnabled(cached);
                ShadowCache::clear();
                const Result result = measure(scale, cached ? frames : std::max(3, frames / 4), true);
                std::printf("| %s | %g× | %s | %.2f | %.2f | %.2f |\n", name, scale, cached ? "on" : "off", result.median, result.slowest, result.wallMedian);
            }
        }
    }
    return 0;
}
