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
    for (;;) {
        if (done()) return true;
        // One more turn of the loop after the time is up: a process kept off the processor for
        // the whole wait still gets to see what arrived meanwhile.
        const bool isLate = timer.elapsed() > timeoutMs;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (isLate) return done();
    }
}

// Runs the event loop for a while. Only for checks that something does NOT happen (or for
// pictures that only look better for it): whatever a test expects to happen, it waits for with
// pumpUntil, since no fixed time is enough on a loaded machine. The loop runs at least once,
// however long the process was kept off the processor.
inline void settle(int milliseconds = 50) {
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (timer.elapsed() < milliseconds);
}

}  // namespace quarrix::testing
