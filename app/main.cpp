// Program entry. "--cli" anywhere among the arguments runs one tool over the arguments after it,
// without touching Qt (so it runs on a server with no display); otherwise this start either hands
// its request to the copy of the program that is already running and ends, or becomes that copy:
// the desktop application starts with its delegate and runs its event loop.
#include "engine/cli.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef QUARRIX_DESKTOP
#include "app/app_delegate.h"
#include "app/instance_channel.h"
#include "app/launch_request.h"
#include "app/termination_signals.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

namespace {

constexpr const char* launchUsage =
    "Usage: quarrix [files or folders…]\n"
    "       quarrix 'quarrix://run?action=…&path=…'\n"
    "       quarrix --toggle-pause\n"
    "       quarrix --service TOOL[:SETTING] -- FILES…\n"
    "       quarrix --background\n"
    "       quarrix --cli <tool> [options] <files or folders…>\n";

// The token a launcher gives a program so that its window may take the focus.
QString activationToken() {
    QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return token.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : token;
}

}  // namespace
#endif

int main(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cli") == 0) return quarrix::Cli::run(std::vector<std::string>(argv + i + 1, argv + argc));
    }
#ifdef QUARRIX_DESKTOP
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto request = quarrix::LaunchRequest::parse(arguments, std::filesystem::current_path());
    if (!request) {
        std::fputs(launchUsage, stderr);
        return 64;
    }
    QStringList forwarded;
    for (const auto& argument : arguments) forwarded << QString::fromStdString(argument);
    const QString workingFolder = QDir::currentPath();
    {
        // A second start needs no display: it only talks to the first over the bus.
        QCoreApplication probe(argc, argv);
        if (quarrix::InstanceChannel::handOver(forwarded, workingFolder, activationToken())) return 0;
    }
    // Nothing to pause when the program isn't running.
    if (request->kind == quarrix::LaunchRequest::Kind::TogglePause) return 0;

    // Under Wayland the top-centre panel's placement and the shortcut grab need X11, which
    // XWayland provides.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && qEnvironmentVariableIsSet("DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication application(argc, argv);
    QApplication::setApplicationName("Quarrix");
    QApplication::setDesktopFileName("com.velmora.Quarrix");
    // Like a tray utility: closing the last window does not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    quarrix::InstanceChannel channel;
    if (!channel.claim()) {
        // Another start won the race for the name between our look and our claim.
        return quarrix::InstanceChannel::handOver(forwarded, workingFolder, activationToken()) ? 0 : 1;
    }
    quarrix::AppDelegate delegate;
    QObject::connect(&channel, &quarrix::InstanceChannel::requested, &delegate,
                     [&delegate](const QStringList& later, const QString& folder, const QString&) {
                         std::vector<std::string> words;
                         for (const QString& word : later) words.push_back(word.toStdString());
                         if (const auto parsed = quarrix::LaunchRequest::parse(words, folder.toStdString()))
                             delegate.handleLaunch(*parsed);
                     });
    quarrix::TerminationSignals termination;
    QObject::connect(&termination, &quarrix::TerminationSignals::terminationRequested, &delegate,
                     &quarrix::AppDelegate::quitWithoutAsking);
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &delegate,
                     &quarrix::AppDelegate::quitWithoutAsking);
    QTimer::singleShot(0, &delegate, [&delegate, launch = *request] {
        delegate.applicationDidFinishLaunching(launch);
    });
    return QApplication::exec();
#else
    std::fputs("This build of Quarrix has no desktop application; use quarrix --cli.\n", stderr);
    return 64;
#endif
}
