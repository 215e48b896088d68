// The desktop application, loaded by a start that found no running copy to hand its request to:
// it claims the name, starts the delegate and runs the event loop until the program quits.
#include "app/app_delegate.h"
#include "app/instance_channel.h"
#include "app/launch_request.h"
#include "app/termination_signals.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <filesystem>

extern "C" __attribute__((visibility("default"))) int quarrix_desktop_main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto request = quarrix::LaunchRequest::parse(arguments, std::filesystem::current_path());
    if (!request) return 64;
    const QStringList forwarded = quarrix::forwardedArguments(argc, argv);
    const QString workingFolder = QDir::currentPath();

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
        return quarrix::InstanceChannel::handOver(forwarded, workingFolder, quarrix::activationToken()) ? 0 : 1;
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
}
