// One Qt application per test process, without a display, and event-loop helpers for tests
// that wait on work coming back from other threads.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

namespace quarrix::testing {

inline void ensureApplication() {
    if (QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "quarrix-tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

// Runs the event loop until `done` holds; false when it still does not after `timeoutMs`.
template <typename Predicate>
bool pumpUntil(Predicate done, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Lets queued work settle: background hops and their posts back to the main thread.
inline void settle(int milliseconds = 50) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace quarrix::testing
