// The main window's content: the pastel background, the tool sidebar beside the main column (or the
// settings page in its place while the state shows settings), and the whole
// window as a drop target for files and folders. A drag of files is framed by a highlight over the
// two columns; a drop hands the files to the state in the order they were dragged, always as a
// copy (a move would let the file manager delete the originals).
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace quarrix {

class AppState;
class MainColumn;
class SettingsPage;
struct SettingsServices;
class ThumbnailLoader;
class ToolSidebar;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize minimumSize{920, 640};
    static constexpr QSize defaultSize{1240, 840};
    static constexpr int sidebarWidth = 252;
    // Around the two columns: the window's native title bar sits above, so the top is as narrow
    // as the other edges.
    static constexpr QMargins columnMargins{12, 12, 12, 12};

    explicit MainWindow(AppState& state, ThumbnailLoader* loader = nullptr, QWidget* parent = nullptr);

    MainColumn* mainColumn() const;
    ToolSidebar* sidebar() const;
    // The settings page while it is shown in place of the main column, else null.
    SettingsPage* settingsPage() const;
    // What the settings page asks of the system (tests give their own); the real ones otherwise.
    void setSettingsServices(SettingsServices services);
    bool isDropTargeted() const { return m_dropTargeted; }
    QWidget* dropHighlight() const { return m_highlight; }

public slots:
    // Shows the settings page in place of the main column, or the main column again.
    void showSettings(bool showing = true);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The minimum size, cut down to what the window's screen has room for (with its frame and
    // menu bar): at twice the scale a small screen is narrower than the designed minimum, and a
    // window that cannot be made smaller than the screen hides its own title bar.
    void fitMinimumToScreen();
    QWidget* makeContent();
    void setDropTargeted(bool targeted);
    void followSettings();

    AppState& m_state;
    ThumbnailLoader* m_loader;
    QWidget* m_root;
    QWidget* m_highlight;
    QPointer<QWidget> m_page;  // holds the main column or the settings page
    std::shared_ptr<SettingsServices> m_settingsServices;
    bool m_dropTargeted = false;
};

}  // namespace quarrix
