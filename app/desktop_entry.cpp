// The desktop application, loaded by a start that found no running copy to hand its request to:
// it claims the name, starts the delegate and runs the event loop until the program quits.
#include "app/app_delegate.h"
#include "app/hand_over.h"
#include "app/instance_channel.h"
#include "app/launch_request.h"
#include "app/launch_texts.h"
#include "app/termination_signals.h"
#include "look/app_style.h"
#include "platform/memory/freed_memory.h"
#include "platform/desktop/font_config_warm_up.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

QtMessageHandler qtMessages = nullptr;

// Qt ends the process with an abort (and a core file) when no display plugin starts, as with a
// DISPLAY whose server is gone. While the application object is made, that end says what is
// missing instead, with the status of a start that has no display.
void endWithoutDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (qtMessages) qtMessages(type, context, message);
    if (type != QtFatalMsg) return;
    const std::string_view text = quarrix::LaunchTexts::displayUnreachable;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::_Exit(69);
}

// Becomes the running copy, or, when another process holds the name, hands this start's request
// to it. Nothing when this start is the running copy now, otherwise the start's exit status.
std::optional<int> claimOrHandOver(quarrix::InstanceChannel& channel, const quarrix::HandOverRequest& request) {
    const auto deadline = std::chrono::steady_clock::now() + quarrix::handOverPatience;
    for (;;) {
        switch (channel.claim()) {
        case quarrix::InstanceChannel::Claim::Claimed: return std::nullopt;
        case quarrix::InstanceChannel::Claim::Unavailable:
            std::fprintf(stderr, "%s\n", channel.problem().toStdString().c_str());
            return 69;
        case quarrix::InstanceChannel::Claim::Taken: break;
        }
        // Another start won the race for the name between our look and our claim. It may not
        // listen yet, or may have quit since: ask again until one of the two works out.
        const auto handed = quarrix::handOver(request, deadline);
        if (handed.outcome == quarrix::HandOverOutcome::Delivered) return 0;
        if (handed.outcome == quarrix::HandOverOutcome::Undelivered || std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "%s\n",
                         handed.problem.empty() ? "Quarrix could neither start nor reach its running copy."
                                                : handed.problem.c_str());
            return 69;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

// `workingFolder` as for quarrix_hand_over (launch_entry.cpp), which has already refused
// relative paths when it is null.
extern "C" __attribute__((visibility("default"))) int quarrix_desktop_main(int argc, char** argv,
                                                                            const char* workingFolder) {
    // The desktop program runs for days: what a job frees goes back to the system.
    quarrix::memory::returnFreedMemoryPromptly();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string folder = workingFolder ? workingFolder : "";
    const auto request = quarrix::LaunchRequest::parse(arguments, folder);
    if (!request) return 64;

    // Under Wayland the top-centre panel's placement and the shortcut grab need X11, which
    // XWayland provides.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && qEnvironmentVariableIsSet("DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    // Fontconfig readies itself meanwhile: the window's first font would otherwise wait for it.
    quarrix::FontConfigWarmUp fonts;
    qtMessages = qInstallMessageHandler(endWithoutDisplay);
    QApplication application(argc, argv);
    qInstallMessageHandler(qtMessages);
    fonts.wait();
    QApplication::setStyle(new quarrix::AppStyle);
    QApplication::setApplicationName("Quarrix");
    QApplication::setDesktopFileName("com.velmora.Quarrix");
    // Like a tray utility: closing the last window does not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    quarrix::InstanceChannel channel;
    if (const auto status = claimOrHandOver(channel, quarrix::handOverRequest(argc, argv, folder))) return *status;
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
