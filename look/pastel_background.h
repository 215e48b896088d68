// The window background every window sits on: a diagonal gradient through the palette's three
// backdrop colours and three soft radial glows (top left, middle right, bottom left). With the
// glass look on and a compositor running, the gradient is drawn at 0.78 so the desktop shows
// through the window. PastelBackground is the root widget that paints it and hosts the shadows
// of the surfaces on it.
#pragma once

#include "look/surface.h"

#include <QIcon>
#include <QWidget>

namespace quarrix {

void paintPastelBackground(QPainter& painter, const QRectF& rect, bool effectiveGlass);

class PastelBackground : public QWidget, public ShadowHost {
    Q_OBJECT

public:
    explicit PastelBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Diagonal stripes in the second accent, for empty drop areas; nothing for an empty rectangle.
void paintStripes(QPainter& painter, const QRectF& rect);
// The same in a given colour (stripeColor() for the theme's), for drawing away from the main thread.
void paintStripes(QPainter& painter, const QRectF& rect, const QColor& color);
QColor stripeColor();

// The application logo, size × size, with its soft accent shadow. paintLogo draws the mark alone;
// its shadow is logoShadow (a LogoImage's host paints it).
void paintLogo(QPainter& painter, const QRectF& square);
// The same mark at the usual icon sizes, for the window, the tray and notifications.
QIcon logoIcon();

ShadowSpec logoShadow(const QRectF& square);

class LogoImage : public QWidget, public CastsShadow {
    Q_OBJECT

public:
    explicit LogoImage(qreal size, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    std::vector<ShadowSpec> castShadows() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_size;
};

}  // namespace quarrix
