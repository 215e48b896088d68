/*
 * Follows the application's focus with one QObject and shows a see-through sibling widget around
 * the focused control, on which the ring is drawn. After install(), a focus change leads to
 * follow(), which hands the event filter to the new control, and the filter calls place() when
 * that control moves, hides or is restacked. Controls speak to the overlay through two dynamic
 * properties, so they need no link to the follower. paint() and isShown() hold the ring's look and
 * its condition, both for the overlay and for controls that draw their own.
 */
#include "look/focus_ring.h"

#include "look/theme.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace quarrix::FocusRing {

namespace {

constexpr const char* ownRingProperty = "quarrixDrawsOwnFocusRing";
constexpr const char* radiusProperty = "quarrixFocusRingRadius";
constexpr int outset = 3;  // the overlay reaches this far past the control; the ring lies inside it
constexpr qreal defaultRadius = 8;

// Painted over the focused control, as its sibling, so the ring may lie outside the control's
// own rectangle; it takes no clicks and no focus.
class Overlay : public QWidget {
public:
    explicit Overlay(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    void setRadius(qreal radius) { m_radius = radius; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // With the default radius, 8 + 3 - 1 = 10 goes to paint(), whose line runs 1 px inside
        // this box and so 2 px outside the control. The 2 px pen then covers 1 to 3 px outside it.
        paint(painter, QRectF(rect()), m_radius + outset - 1);
    }

private:
    qreal m_radius = defaultRadius;
};

class Follower : public QObject {
public:
    Follower() : QObject(qApp) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    }

    QWidget* overlayFor(const QWidget* widget) const {
        return m_target == widget && m_overlay && m_overlay->isVisible() ? m_overlay.data() : nullptr;
    }

    void follow(QWidget* now) {
        // The filter leaves the old control first, so a single control is watched at a time. A
        // null `now` means nothing has the focus, and place() then hides the overlay.
        if (m_target) m_target->removeEventFilter(this);
        m_target = now;
        if (m_target) m_target->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_target) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ParentChange:
            case QEvent::ZOrderChange:
            case QEvent::FocusIn: place(); break;
            default: break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void place() {
        QWidget* target = m_target;
        const bool wanted = target && target->parentWidget() && target->isVisible() && !target->isWindow() &&
                            !target->property(ownRingProperty).toBool() && isShown(target);
        if (!wanted) {
            if (m_overlay) m_overlay->hide();
            return;
        }
        if (!m_overlay || m_overlay->parentWidget() != target->parentWidget()) {
            // A sibling must share the target's parent, so a new parent means a new overlay. The
            // parent owns the overlay and may have deleted it already; the QPointer is then null.
            delete m_overlay;
            m_overlay = new Overlay(target->parentWidget());
        }
        const QVariant radius = target->property(radiusProperty);
        m_overlay->setRadius(radius.isValid() ? radius.toReal() : defaultRadius);
        // Where the parent has no room around the control (a row as wide as its list), the ring
        // comes in to the parent's edge rather than be cut off there.
        m_overlay->setGeometry(
            target->geometry().adjusted(-outset, -outset, outset, outset).intersected(target->parentWidget()->rect()));
        m_overlay->show();
        m_overlay->raise();
        m_overlay->update();
    }

    QPointer<QWidget> m_target;
    QPointer<Overlay> m_overlay;
};

Follower* follower = nullptr;

}  // namespace

void paint(QPainter& painter, const QRectF& box, qreal radius) {
    painter.save();
    painter.setPen(QPen(withAlpha(Theme::accent(), 0.55), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

bool isShown(const QWidget* widget) {
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void noteKeyboardFocus(QWidget* widget) { widget->window()->setAttribute(Qt::WA_KeyboardFocusChange); }

void install() {
    if (!follower && qApp) {
        follower = new Follower;
        // The application object owns the follower and deletes it; clearing the pointer keeps
        // overlayFor() from reaching a dead object and lets install() run again.
        QObject::connect(follower, &QObject::destroyed, [] { follower = nullptr; });
        // focusChanged reports later changes only, so a control focused before this call is picked
        // up here.
        if (QWidget* focused = QApplication::focusWidget()) follower->follow(focused);
    }
}

void setDrawsOwnRing(QWidget* widget) { widget->setProperty(ownRingProperty, true); }

void setShapeRadius(QWidget* widget, qreal radius) { widget->setProperty(radiusProperty, radius); }

QWidget* overlayFor(const QWidget* widget) { return follower ? follower->overlayFor(widget) : nullptr; }

}  // namespace quarrix::FocusRing
