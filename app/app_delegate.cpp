#include "app/app_delegate.h"

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/quit_sequence.h"
#include "app/window_frame.h"
#include "app/desktop_libraries.h"
#include "app/first_frame.h"
#include "app/real_services.h"
#include "catalog/tool_link.h"
#include "convert/job/output_planner.h"
#include "convert/job/staging.h"
#include "look/alert.h"
#include "look/pastel_background.h"
#include "look/surface.h"
#include "look/theme.h"
#include "look/theme_center.h"
#include "menubar/notch_controller.h"
#include "menubar/status_bar_controller.h"
#include "platform/hotkey/hot_key.h"
#include "window/main_window.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

namespace quarrix {

namespace {

std::optional<Tool> toolNamed(const std::string& name) {
    if (const auto tool = toolFromRawValue(name)) return tool;
    return toolFromCliName(name);
}

}  // namespace

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {
    // About and the settings page show the version the build was made as.
    QCoreApplication::setApplicationVersion(QStringLiteral(QUARRIX_VERSION));
    // The shared state exists before launch finishes, so anything the launch creates can bind to it.
    AppState& state = AppState::makeShared(defaultAppServices(), this);
    state.setShowWindowAction([this] { showWindow(); });
    // Every window opens in the saved theme; later changes arrive through the options record.
    applyLook(state.options());
}

AppDelegate::~AppDelegate() {
    m_notch.reset();
    m_statusBar.reset();
    delete m_window;
}

void AppDelegate::applicationDidFinishLaunching(const LaunchRequest& launch) {
    // No shortcut when the display refuses the grab (Wayland, or another program holds it):
    // `quarrix --toggle-pause` does the same.
    m_pauseHotKey = hotkey::HotKey::grab(hotkey::pauseKeysym, hotkey::pauseModifiers, [this] {
        QMetaObject::invokeMethod(this, [] { AppState::shared().togglePause(); }, Qt::QueuedConnection);
    });
    if (m_pauseHotKey) AppState::shared().setPauseShortcut(QStringLiteral("Ctrl+Alt+Super+Space"));
    m_clock = std::make_unique<SystemClock>();
    StatusBarController::Actions actions;
    actions.openWindow = [this] { showWindow(); };
    actions.openSettings = [this] {
        AppState::shared().setShowingSettings(true);
        showWindow();
    };
    actions.quit = [this] { requestQuit(); };
    actions.chooseFiles = [](const FileChooser::Request& request) { return FileDialogs().choose(request); };
    m_statusBar = std::make_unique<StatusBarController>(AppState::shared(), *m_clock, std::move(actions));
    m_notch = std::make_unique<NotchController>(AppState::shared(), [this] { showWindow(); },
                                                NotchController::desktopEnvironment(*m_clock));
    handleLaunch(launch);
    // Painting the icon in its nine sizes and handing them to the display costs more than the
    // rest of the window's first frame; the desktop shows the program's icon from its entry
    // meanwhile.
    afterFirstFrame(m_window, this, [] { QApplication::setWindowIcon(logoIcon()); });
}

void AppDelegate::handleLaunch(const LaunchRequest& request) {
    AppState& state = AppState::shared();
    switch (request.kind) {
    case LaunchRequest::Kind::ShowWindow:
        showWindow();
        return;
    case LaunchRequest::Kind::OpenFiles:
        state.open(request.paths);
        showWindow();
        return;
    case LaunchRequest::Kind::TogglePause:
        state.togglePause();
        return;
    case LaunchRequest::Kind::Background:
        return;
    case LaunchRequest::Kind::Service: {
        if (request.paths.empty()) {
            // A file-manager action run on nothing: say so rather than stay silent.
            auto* alert = new Alert(AppTexts::noFilesSelected(), QString(), {AppTexts::okButton()});
            alert->setAttribute(Qt::WA_DeleteOnClose);
            alert->show();
            alert->raise();
            alert->activateWindow();
            return;
        }
        // A name this copy doesn't know as a tool (an "open" action, or a file-manager action
        // newer than the program) still brings the files: into the window, like an "open" link.
        const auto tool = toolNamed(request.tool);
        if (!tool) {
            state.open(request.paths);
            showWindow();
            return;
        }
        state.runFromFinder(*tool, request.paths, request.setting);
        return;
    }
    case LaunchRequest::Kind::ToolLink: {
        // A link that is no tool link, or names no file, is ignored without a word.
        const auto link = ToolLink::parse(request.link);
        if (!link || link->paths.empty()) return;
        const auto tool = toolFromRawValue(link->action);
        if (!tool) {
            state.open(link->paths);
            showWindow();
            return;
        }
        // The job runs in the background and reports through notifications and the tray.
        state.runFromFinder(*tool, link->paths, link->setting);
        return;
    }
    }
}

void AppDelegate::showWindow() {
    if (!m_window) {
        auto* window = new QMainWindow;
        window->setWindowTitle("Quarrix");
        window->setCentralWidget(new MainWindow(AppState::shared()));
        window->setMenuBar(MainMenu::build(window, menuCommands()));
        new WindowFrameAutosave(window, QStringLiteral("QuarrixWindow.v2"), MainWindow::defaultSize);
        // Translucent where a compositor can show the desktop through the glass look.
        GlassUI::prepareWindow(window, AppState::shared().options().glassUI);
        m_window = window;
    }
    // The middle of the window's backdrop, from the moment the window is on screen: a loaded
    // machine maps it well before its first frame, which would show black until then.
    if (!m_window->isVisible()) fillUntilFirstFrame(m_window, Theme::backdrop(1));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

MainMenu::Commands AppDelegate::menuCommands() {
    MainMenu::Commands commands;
    commands.about = [this] {
        Alert about(AppTexts::aboutTitle(), AppTexts::aboutDetails(QCoreApplication::applicationVersion()),
                    {AppTexts::okButton()}, m_window);
        about.setWindowTitle(QStringLiteral("About Quarrix"));
        about.ask();
    };
    commands.showSettings = [this] {
        // A second Ctrl+, in the window leaves the page again.
        AppState& state = AppState::shared();
        if (state.showingSettings() && m_window && m_window->isVisible() && m_window->isActiveWindow()) {
            state.setShowingSettings(false);
            return;
        }
        state.setShowingSettings(true);
        showWindow();
    };
    commands.hideWindow = [this] {
        if (m_window) m_window->hide();
    };
    commands.quit = [this] { requestQuit(); };
    commands.addFiles = [this] {
        showWindow();
        AppState::shared().chooseFiles();
    };
    commands.addFolder = [this] {
        showWindow();
        AppState::shared().chooseFolder();
    };
    commands.clearFiles = [] { AppState::shared().clear(); };
    commands.runSelectedTool = [] { AppState::shared().run(); };
    commands.closeWindow = [this] {
        if (m_window) m_window->close();
    };
    commands.minimize = [this] {
        if (m_window) m_window->showMinimized();
    };
    commands.zoom = [this] {
        if (!m_window) return;
        if (m_window->isMaximized()) m_window->showNormal();
        else m_window->showMaximized();
    };
    return commands;
}

void AppDelegate::requestQuit() {
    // Unsaved edits come first: a cancelled save question cancels the quit.
    if (areDesktopLibrariesLoaded() && !desktopLibraries().confirmEditorsQuit()) return;
    AppState& state = AppState::shared();
    if (!state.isRunning()) {
        QApplication::quit();
        return;
    }
    if (QuitSequence::question(state, m_window)->ask() != 0) return;
    quitWithoutAsking();
}

void AppDelegate::quitWithoutAsking() {
    if (!m_quit) {
        m_quit = std::make_unique<QuitSequence>(AppState::shared(), [] {
            // A job still running past the deadline is mid-write: take away what it staged and
            // what its unfinished files had already placed, so the promise of the quit text holds.
            Staging::removeAllFolders();
            OutputPlanner::cleanUpAllUnfinished();
            QApplication::quit();
        });
    }
    m_quit->start();
}

}  // namespace quarrix
