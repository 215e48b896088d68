#include "window/main_window.h"

#include "app/app_state.h"
#include "look/focus_ring.h"
#include "look/follows_theme.h"
#include "look/fonts.h"
#include "look/pastel_background.h"
#include "look/theme.h"
#include "window/file_drop.h"
#include "window/main_column.h"
#include "window/settings_page.h"
#include "window/tool_sidebar.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

namespace quarrix {

namespace {

// The frame over the two columns while files are dragged over the window. It takes no clicks.
class DropHighlight : public QWidget {
public:
    explicit DropHighlight(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        constexpr qreal line = 3;
        const QRectF shape = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
        QPainterPath path;
        path.addRoundedRect(shape, Theme::panelRadius - line / 2, Theme::panelRadius - line / 2);
        painter.fillPath(path, withAlpha(Theme::violet(), 0.08));
        painter.strokePath(path, QPen(QBrush(Theme::accentGradient(QRectF(rect()))), line));
    }
};

}  // namespace

MainWindow::MainWindow(AppState& state, ThumbnailLoader* loader, QWidget* parent)
    : QWidget(parent), m_state(state), m_loader(loader) {
    setWindowTitle(QStringLiteral("Quarrix"));
    // All of the window's text is in the rounded face, stock fields and lists included.
    setFont(Fonts::rounded(13));
    setMinimumSize(minimumSize);
    fitMinimumToScreen();
    resize(defaultSize.expandedTo(QWidget::minimumSize()));
    FocusRing::install();
    // Esc leaves the settings page, as the settings row's second press would.
    auto* leaveSettings = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    leaveSettings->setContext(Qt::WindowShortcut);
    connect(leaveSettings, &QShortcut::activated, this, [this] {
        if (m_state.showingSettings()) m_state.setShowingSettings(false);
    });
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_root = new FollowsTheme([this] { return makeContent(); });
    layout->addWidget(m_root);
    m_highlight = new DropHighlight(this);
    connect(&state, &AppState::showingSettingsChanged, this, &MainWindow::followSettings);
    // The glass look of every surface in the window follows the options.
    GlassUI::set(this, state.options().glassUI);
    connect(&state, &AppState::optionsChanged, this, [this](const ToolOptions& options) { GlassUI::set(this, options.glassUI); });
}

void MainWindow::setSettingsServices(SettingsServices services) {
    m_settingsServices = std::make_shared<SettingsServices>(std::move(services));
}

QWidget* MainWindow::makeContent() {
    auto* background = new PastelBackground;
    auto* row = new QHBoxLayout(background);
    row->setContentsMargins(columnMargins);
    row->setSpacing(12);
    row->addWidget(new ToolSidebar(m_state));
    // The main column, or the settings page in its place.
    m_page = new QWidget;
    auto* page = new QVBoxLayout(m_page);
    page->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_page, 1);
    followSettings();
    return background;
}

void MainWindow::showSettings(bool showing) { m_state.setShowingSettings(showing); }

// Asked of the newest page: after a theme change the old content lingers until it is deleted.
SettingsPage* MainWindow::settingsPage() const { return m_page ? m_page->findChild<SettingsPage*>() : nullptr; }

void MainWindow::followSettings() {
    if (!m_page) return;
    const bool showing = m_state.showingSettings();
    if (showing ? m_page->findChild<SettingsPage*>() != nullptr : m_page->findChild<MainColumn*>() != nullptr) return;
    auto* page = static_cast<QVBoxLayout*>(m_page->layout());
    while (QLayoutItem* item = page->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (showing) page->addWidget(new SettingsPage(m_state, m_settingsServices ? *m_settingsServices : SettingsServices::system()));
    else page->addWidget(new MainColumn(m_state, m_loader));
}

MainColumn* MainWindow::mainColumn() const { return m_page ? m_page->findChild<MainColumn*>() : nullptr; }

ToolSidebar* MainWindow::sidebar() const { return m_root->findChild<ToolSidebar*>(); }

void MainWindow::setDropTargeted(bool targeted) {
    m_dropTargeted = targeted;
    m_highlight->setGeometry(rect().marginsRemoved(columnMargins));
    m_highlight->setVisible(targeted);
    if (targeted) m_highlight->raise();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!carriesFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setDropTargeted(true);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (!m_dropTargeted) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropTargeted(false);
    event->accept();
}

void MainWindow::dropEvent(QDropEvent* event) {
    setDropTargeted(false);
    const Paths files = droppedFiles(event->mimeData());
    // Always a copy: the files stay where they are, whatever the source offered.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (!files.empty()) m_state.add(files);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_highlight->setGeometry(rect().marginsRemoved(columnMargins));
}

void MainWindow::fitMinimumToScreen() {
    const QScreen* screen = window()->screen() ? window()->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // Room for the menu bar and the window manager's title bar. Before the window is shown
    // neither is known. Once it is, the menu bar is; the title bar only once the window manager
    // has framed the window, a moment later, so until then a usual one is allowed for: a
    // minimum that leaves no room for it would push the window's bottom off the screen.
    const QWidget* top = window();
    int frame = 80;
    if (top != this && top->isVisible()) {
        const int bars = top->height() - height();
        const int titleBar = top->frameGeometry().height() - top->height();
        frame = bars + (titleBar > 0 ? titleBar : 40);
    }
    const QSize room = screen->availableGeometry().size() - QSize(24, std::max(frame, 40));
    setMinimumSize(minimumSize.boundedTo(room).expandedTo(QSize(480, 320)));
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitMinimumToScreen();
    if (QWindow* handle = window()->windowHandle())
        connect(handle, &QWindow::screenChanged, this, &MainWindow::fitMinimumToScreen, Qt::UniqueConnection);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The window is made once and only hidden; the program goes on in the tray.
    hide();
    event->ignore();
}

}  // namespace quarrix
