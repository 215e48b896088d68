#include "look/surface.h"

#include "platform/desktop/system_appearance.h"

#include <QPainter>
#include <QPainterPath>

namespace quarrix {
namespace {

constexpr auto glassProperty = "quarrixGlassUI";

QPainterPath roundedPath(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The glass tint that stands in for a behind-window material: a frosted veil that lifts the
// backdrop in the light scheme and deepens it in the dark one.
QColor glassTint() {
    return Theme::scheme() == ColorScheme::Dark ? QColor::fromRgbF(0.1f, 0.1f, 0.12f, 0.22f)
                                                : QColor::fromRgbF(1, 1, 1, 0.22f);
}

}  // namespace

SurfaceEnvironment SurfaceEnvironment::of(const QWidget* widget) {
    SurfaceEnvironment environment;
    environment.glassUI = GlassUI::of(widget);
    environment.translucencyAvailable = SystemAppearance::shared().compositorRuns();
    environment.increasedContrast = SystemAppearance::shared().increasedContrast();
    return environment;
}

void GlassUI::set(QWidget* root, bool glassUI) {
    if (root->property(glassProperty).toBool() == glassUI && root->property(glassProperty).isValid()) return;
    root->setProperty(glassProperty, glassUI);
    root->update();
}

bool GlassUI::of(const QWidget* widget) {
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        const QVariant value = at->property(glassProperty);
        if (value.isValid()) return value.toBool();
    }
    return false;
}

void GlassUI::prepareWindow(QWidget* window, bool glassUI) {
    if (SystemAppearance::shared().compositorRuns()) window->setAttribute(Qt::WA_TranslucentBackground);
    set(window, glassUI);
}

QColor surfaceFill(SurfaceLevel level) {
    switch (level) {
    case SurfaceLevel::Container: return Theme::container();
    case SurfaceLevel::Panel: return Theme::panel();
    case SurfaceLevel::Card: return Theme::card();
    }
    return Theme::card();
}

ShadowSpec surfaceShadow(SurfaceLevel level, const QRectF& shape, qreal radius) {
    const bool isCard = level == SurfaceLevel::Card;
    return ShadowSpec{shape, radius, Theme::shadow(), isCard ? 16.0 : 28.0, QPointF(0, isCard ? 8 : 14)};
}

void paintSurfaceBody(QPainter& painter, const QRectF& shape, SurfaceLevel level, qreal radius, Border border,
                      const SurfaceEnvironment& environment) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (environment.effectiveGlass() && level != SurfaceLevel::Card) {
        painter.setBrush(glassTint());
        painter.drawRoundedRect(shape, radius, radius);
    }
    painter.setBrush(surfaceFill(level));
    painter.drawRoundedRect(shape, radius, radius);

    const bool dashed = border == Border::Dashed;
    const qreal width = dashed ? 1.6 : (environment.increasedContrast ? 1.2 : 1.0);
    const QBrush stroke = environment.increasedContrast ? QBrush(withAlpha(Theme::primary(), 0.55)) : QBrush(Theme::edge(shape));
    // Inside the shape, so the border doesn't grow it.
    const QRectF inset = shape.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    if (dashed) {
        QPen pen(stroke, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        pen.setDashPattern({8 / width, 6 / width});  // Qt's dashes are in units of the width
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(roundedPath(inset, qMax<qreal>(0, radius - width / 2)));
    } else {
        // A solid edge is the ring between the shape and the shape inset by the width: filling
        // it costs a fraction of stroking the outline with a gradient.
        QPainterPath ring = roundedPath(shape, radius);
        ring.addPath(roundedPath(shape.adjusted(width, width, -width, -width), qMax<qreal>(0, radius - width)));
        ring.setFillRule(Qt::OddEvenFill);
        painter.setPen(Qt::NoPen);
        painter.setBrush(stroke);
        painter.drawPath(ring);
    }
    painter.restore();
}

void paintSurface(QPainter& painter, const QRectF& shape, SurfaceLevel level, qreal radius, Border border,
                  const SurfaceEnvironment& environment) {
    ShadowCache::paint(painter, surfaceShadow(level, shape, radius));
    paintSurfaceBody(painter, shape, level, radius, border, environment);
}

namespace {

// The nearest shadow host above a widget, or `host` when that comes first.
QWidget* nearestHost(QWidget* widget, QWidget* host) {
    for (QWidget* at = widget->parentWidget(); at; at = at->parentWidget())
        if (dynamic_cast<ShadowHost*>(at) || at == host) return at;
    return nullptr;
}

bool isOutermostHost(QWidget* host) {
    for (QWidget* at = host->parentWidget(); at; at = at->parentWidget())
        if (dynamic_cast<ShadowHost*>(at)) return false;
    return true;
}

// Blurring a shadow is the costly part of painting it. The first time the outermost host of a
// window paints, every shadow that it and the hosts inside it will paint is blurred at once, side
// by side on the thread pool; each host then draws its shadows from the cache.
void readyShadowsBelow(QWidget* root, const QPainter& painter) {
    static const char* const readied = "quarrixShadowsReadied";
    if (root->property(readied).toBool() || !isOutermostHost(root)) return;
    root->setProperty(readied, true);
    std::vector<ShadowSpec> shadows;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        const auto* caster = dynamic_cast<CastsShadow*>(widget);
        if (!caster || !widget->isVisibleTo(root)) continue;
        QWidget* host = nearestHost(widget, root);
        const QPoint origin = widget->mapTo(host, QPoint(0, 0));
        for (ShadowSpec shadow : caster->castShadows()) {
            shadow.shape.translate(origin);
            shadows.push_back(shadow);
        }
    }
    ShadowCache::prepare(shadows, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
}

}  // namespace

void paintCastShadows(QWidget* host, QPainter& painter) {
    readyShadowsBelow(host, painter);
    const QList<QWidget*> descendants = host->findChildren<QWidget*>();
    for (QWidget* widget : descendants) {
        const auto* caster = dynamic_cast<CastsShadow*>(widget);
        if (!caster || !widget->isVisibleTo(host) || nearestHost(widget, host) != host) continue;
        const QPoint origin = widget->mapTo(host, QPoint(0, 0));
        for (ShadowSpec shadow : caster->castShadows()) {
            shadow.shape.translate(origin);
            ShadowCache::paint(painter, shadow);
        }
    }
}

void updateCastShadows(QWidget* caster, int reach) {
    for (QWidget* at = caster->parentWidget(); at; at = at->parentWidget()) {
        if (!dynamic_cast<ShadowHost*>(at)) continue;
        at->update(QRect(caster->mapTo(at, QPoint(0, 0)), caster->size()).adjusted(-reach, -reach, reach, reach));
        return;
    }
}

SurfaceWidget::SurfaceWidget(SurfaceLevel level, qreal radius, Border border, QWidget* parent)
    : QWidget(parent), m_level(level), m_radius(radius), m_border(border) {}

void SurfaceWidget::setBorder(Border border) {
    if (border == m_border) return;
    m_border = border;
    update();
}

std::vector<ShadowSpec> SurfaceWidget::castShadows() const { return {surfaceShadow(m_level, QRectF(rect()), m_radius)}; }

void SurfaceWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSurfaceBody(painter, QRectF(rect()), m_level, m_radius, m_border, SurfaceEnvironment::of(this));
    paintCastShadows(this, painter);
}

}  // namespace quarrix
