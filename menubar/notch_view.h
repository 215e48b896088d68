// The activity pill itself: a black shape hanging below the top bar. Compact, it shows the
// running tool's symbol and the number of waiting jobs on the left, a progress ring and the
// percentage on the right, or the done symbol once a job ended. Under the pointer it expands
// into a card with the tool's chip, a title and a subtitle, round buttons (pause or resume and
// stop, or show the outputs, and open the window) and a progress bar. The window is frameless,
// always on top and never takes focus; without a compositor it is masked to the shape so no
// black rectangle shows around it. It takes clicks only on its shape, and only while told to
// (setAcceptsMouse): everywhere else they reach what lies beneath. The window is only as large as what it draws, the shape and
// its soft shadow, and grows and shrinks with it: compositors that shadow a whole window (such as
// xcompmgr's client-side shadows) would otherwise lay a grey block behind its transparent part.
#pragma once

#include "app/app_state.h"
#include "menubar/notch_model.h"

#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarrix {

class NotchView : public QWidget {
    Q_OBJECT

public:
    // The buttons of the details card, in the order they are laid out.
    struct Button {
        std::string symbol;
        QString help;
        std::function<void()> action;
    };

    NotchView(NotchModel& model, AppState& state, std::function<void()> openWindow, QWidget* parent = nullptr);

    // The buttons the card offers now.
    std::vector<Button> buttons() const;
    // Where each button sits now, in widget coordinates, in buttons() order.
    std::vector<QRectF> buttonRects() const;
    // Skips the animations, for pictures and tests.
    void finishAnimations();
    // Where the pill hangs from, in global coordinates: the middle of its top edge. The window
    // keeps this point as it grows and shrinks.
    void setTopCentre(const QPointF& topCentre);
    // The window's size for a shape of the given size: the shape, and room for the expanded
    // card's shadow where a compositor shows it.
    static QSize windowSize(const QSizeF& shape, bool details, bool translucent);
    // Whether the pill takes clicks: while the pointer rests on it. Off, every click passes through.
    void setAcceptsMouse(bool accepts);
    bool acceptsMouse() const { return m_acceptsMouse; }
    // Where the window takes clicks now, in widget coordinates: the shape while it accepts them,
    // else nothing.
    QRegion inputRegion() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool showDetails() const;
    QRectF shapeRect() const;
    QRectF detailsRect() const;
    QRectF titleRect() const;
    void modelChanged();
    QRegion shapeRegion() const;
    void updateMask();
    void updateInputRegion();
    void fitWindow();
    void paintWings(QPainter& painter, const QRectF& wings);
    void paintDetails(QPainter& painter, const QRectF& details);
    int buttonAt(const QPointF& point) const;

    NotchModel& m_model;
    AppState& m_state;
    std::function<void()> m_openWindow;
    QVariantAnimation m_size;     // the body's size, QSizeF
    QVariantAnimation m_opacity;  // of the whole pill: a hidden pill fades out
    int m_hoveredButton = -1;
    int m_shownPercent = -1;
    std::optional<QPointF> m_topCentre;
    bool m_acceptsMouse = false;
    std::optional<QRegion> m_appliedInputRegion;  // what the window system has; none: unknown
};

// The progress ring of the pill: a faint track and an arc from the top, clockwise.
void paintProgressRing(QPainter& painter, const QRectF& box, double progress, bool paused);

}  // namespace quarrix
