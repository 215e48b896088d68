// A widget application for tests that build widgets in a test program whose other tests only need
// a plain one: made first, offscreen, before anything makes a plain application.
#pragma once

#include <QApplication>

namespace quarrix::testing {

inline void ensureWidgetApplication() {
    if (QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "quarrix-tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

}  // namespace quarrix::testing
