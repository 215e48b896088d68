// The small painted views of the tray panel: a result row, a quick-action tile that takes
// dropped files, the running job's card, a waiting job's row, a recent job's row, a theme dot
// and a round icon button. Each paints itself from the look's tokens.
#pragma once

#include "window/recent_jobs_model.h"

#include "app/app_state.h"
#include "look/surface.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace quarrix {

// A hoverable, clickable card: the base of the rows and tiles.
class PanelCard : public QAbstractButton, public CastsShadow {
    Q_OBJECT

public:
    explicit PanelCard(QWidget* parent = nullptr);
    std::vector<ShadowSpec> castShadows() const override;

protected:
    void paintCard(QPainter& painter, qreal radius = Theme::cardRadius) const;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool m_hovered = false;
};

class ToolRow : public QAbstractButton {
    Q_OBJECT

public:
    ToolRow(Tool tool, QWidget* parent = nullptr);
    Tool tool() const { return m_tool; }
    void setHighlighted(bool highlighted);
    QSize sizeHint() const override { return {368, 46}; }

signals:
    void hovered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    Tool m_tool;
    bool m_highlighted = false;
};

// A tool tile: a click asks for files, a drop of files runs the tool on them.
class QuickActionTile : public PanelCard {
    Q_OBJECT

public:
    QuickActionTile(Tool tool, std::function<void(std::optional<Paths>)> run, QWidget* parent = nullptr);
    bool isTargeted() const { return m_targeted; }
    QSize sizeHint() const override { return {116, 88}; }
    // A drop of these URLs; true when it ran the tool.
    bool dropUrls(const QList<QUrl>& urls);

signals:
    void dragActiveChanged(bool active);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setTargeted(bool targeted);
    Tool m_tool;
    std::function<void(std::optional<Paths>)> m_run;
    bool m_targeted = false;
};

class CircleButton : public QAbstractButton, public CastsShadow {
    Q_OBJECT

public:
    CircleButton(std::string symbol, const QString& help, QWidget* parent = nullptr);
    void setSymbol(std::string symbol, const QString& help);
    QSize sizeHint() const override { return {30, 30}; }
    std::vector<ShadowSpec> castShadows() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_symbol;
};

// The running job: chip, title, status, bar, pause or resume and stop.
class PanelRunningCard : public SurfaceWidget {
    Q_OBJECT

public:
    PanelRunningCard(AppState& state, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {368, 84}; }
    CircleButton* pauseButton() const { return m_pause; }
    CircleButton* stopButton() const { return m_stop; }
    // Shown only while jobs wait: stops this one and drops the waiting ones.
    CircleButton* cancelAllButton() const { return m_cancelAll; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void placeButtons();
    int buttonsWidth() const;
    AppState& m_state;
    CircleButton* m_pause;
    CircleButton* m_stop;
    CircleButton* m_cancelAll;
};

// A job in the queue, with its cancel button.
class WaitingRow : public SurfaceWidget {
    Q_OBJECT

public:
    WaitingRow(AppState& state, const Job& job, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {368, 48}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Job m_job;
    QAbstractButton* m_cancel;
};

// A finished job: chip, headline, summary, and a reveal link when it wrote files.
// A finished job: what it worked on, when it ended and its summary; a click selects its
// outputs (the first 300) in the file manager.
class RecentRow : public PanelCard {
    Q_OBJECT

public:
    RecentRow(const JobRecord& record, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {368, 48}; }
    const RecentCardModel& model() const { return m_card; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    JobRecord m_record;
    RecentCardModel m_card;
};

class ThemeDot : public QAbstractButton {
    Q_OBJECT

public:
    ThemeDot(AppTheme theme, bool selected, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppTheme m_theme;
    bool m_selected;
};

}  // namespace quarrix
