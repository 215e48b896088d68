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

// Runs the event loop until `done` holds; false when it still does not after `timeoutMs`. The
// default is long on purpose: a loaded machine running the whole suite at once can hold a
// background hop up for seconds, and a passing test never waits it out.
template <typename Predicate>
bool pumpUntil(Predicate done, int timeoutMs = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs the event loop for a while. Only for checks that something does NOT happen (or for
// pictures that only look better for it): whatever a test expects to happen, it waits for with
// pumpUntil, since no fixed time is enough on a loaded machine.
inline void settle(int milliseconds = 50) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace quarrix::testing
