// Program entry. "--cli" anywhere among the arguments runs one tool over the arguments after it,
// without touching Qt (so it runs on a server with no display); otherwise the desktop application
// starts with its delegate and runs its event loop.
#include "engine/cli.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef QUARRIX_DESKTOP
#include "app/app_delegate.h"

#include <QApplication>
#include <QTimer>
#endif

int main(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cli") == 0) return quarrix::Cli::run(std::vector<std::string>(argv + i + 1, argv + argc));
    }
#ifdef QUARRIX_DESKTOP
    QApplication application(argc, argv);
    QApplication::setApplicationName("Quarrix");
    // Like a tray utility: closing the last window does not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    quarrix::AppDelegate delegate;
    QTimer::singleShot(0, &delegate, &quarrix::AppDelegate::applicationDidFinishLaunching);
    return QApplication::exec();
#else
    std::fputs("This build of Quarrix has no desktop application; use quarrix --cli.\n", stderr);
    return 64;
#endif
}
