// Surfaces: the rounded, translucent tiles that group a window's content. Three levels of fill
// (container, panel, card, from the most to the least see-through), a light edge gradient drawn
// inside the shape (solid, or dashed 8 on 6 off for drop targets), a soft shadow, and, where the
// glass look is on, a translucent tint under the container and panel levels (never under cards).
// With increased contrast the edge becomes a plain line in the primary colour.
//
// Surfaces paint through these functions; SurfaceWidget is a widget that paints one behind its
// children. Shadows reach outside a widget's own rectangle, so they are painted by the nearest
// shadow host above the widget (a surface or the window background), before the widget itself.
#pragma once

#include "look/shadow_cache.h"
#include "look/theme.h"

#include <QWidget>

#include <vector>

namespace quarrix {

enum class SurfaceLevel { Container, Panel, Card };
enum class Border { Solid, Dashed };

// What a surface needs to know of its surroundings.
struct SurfaceEnvironment {
    bool glassUI = false;             // the glass look is switched on for this window
    bool translucencyAvailable = true;  // a compositor runs, so the desktop can show through
    bool increasedContrast = false;

    bool effectiveGlass() const { return glassUI && translucencyAvailable; }
    // The environment of a widget: the glass switch of its window root (GlassUI::set), whether
    // the desktop composites, and the desktop's contrast setting.
    static SurfaceEnvironment of(const QWidget* widget);
};

namespace GlassUI {
// Sets the glass switch on a window root; everything below it reads it.
void set(QWidget* root, bool glassUI);
bool of(const QWidget* widget);
// Readies a top-level window for glass before it is first shown: where a compositor runs, the
// window gets a translucent background (its PastelBackground then paints it opaque while glass
// is off, and lets the desktop through while it is on), and the switch is set.
void prepareWindow(QWidget* window, bool glassUI);
}  // namespace GlassUI

QColor surfaceFill(SurfaceLevel level);
ShadowSpec surfaceShadow(SurfaceLevel level, const QRectF& shape, qreal radius);

// The fill, glass tint and edge of a surface (no shadow).
void paintSurfaceBody(QPainter& painter, const QRectF& shape, SurfaceLevel level, qreal radius, Border border,
                      const SurfaceEnvironment& environment);
// Shadow, then body: for painting a surface where no host paints its shadow.
void paintSurface(QPainter& painter, const QRectF& shape, SurfaceLevel level, qreal radius, Border border,
                  const SurfaceEnvironment& environment);

// A widget whose shadow is painted by its shadow host.
class CastsShadow {
public:
    virtual ~CastsShadow() = default;
    // The shadows to draw, in the widget's own coordinates; empty for none.
    virtual std::vector<ShadowSpec> castShadows() const = 0;
};

// A widget that paints the shadows of the shadow casters below it (up to the next host).
class ShadowHost {
public:
    virtual ~ShadowHost() = default;
};

// Paints, in host's coordinates, the shadows of every visible caster whose nearest host is host.
void paintCastShadows(QWidget* host, QPainter& painter);
// A caster whose shadows changed repaints them where they lie: on its host, around the caster, as
// far as a shadow reaches. Its own update() would leave the old shadow on the host as a halo.
void updateCastShadows(QWidget* caster, int reach = 24);

class SurfaceWidget : public QWidget, public CastsShadow, public ShadowHost {
    Q_OBJECT

public:
    explicit SurfaceWidget(SurfaceLevel level, qreal radius = Theme::cardRadius, Border border = Border::Solid,
                           QWidget* parent = nullptr);

    SurfaceLevel level() const { return m_level; }
    qreal radius() const { return m_radius; }
    Border border() const { return m_border; }
    void setBorder(Border border);

    std::vector<ShadowSpec> castShadows() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SurfaceLevel m_level;
    qreal m_radius;
    Border m_border;
};

}  // namespace quarrix
