/*
 * Paints a rounded tile with a symbol, sizing everything from the box's width so that the chip
 * keeps its proportions at any size. The free functions take box, colour and scheme as arguments
 * and can paint anywhere; IconChip calls them with its stored size and the current theme. The
 * widget paints the body alone and hands its shadows out through castShadows(), because a widget
 * cannot paint outside its own rectangle.
 */
#include "look/icon_chip.h"

#include "look/grain.h"
#include "look/icons.h"
#include "look/theme.h"
#include "look/tool_colors.h"

#include <QPainter>
#include <QPainterPath>

namespace quarrix {
namespace {

qreal cornerRadius(const QRectF& box) { return 0.28 * box.width(); }

void strokeInside(QPainter& painter, const QRectF& box, qreal radius, qreal width, const QBrush& brush) {
    // A pen is centred on its path, so the path moves in by half the width, and the radius shrinks
    // by as much to keep the corners concentric. A 32 px box stroked at 0.8 is inset by 0.4, and
    // its radius goes from 8.96 to 8.56.
    const QRectF inset = box.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(brush, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inset, radius - width / 2, radius - width / 2);
}

}  // namespace

std::vector<ShadowSpec> iconChipShadows(const QRectF& box, const QColor& color, ColorScheme scheme) {
    const qreal size = box.width(), radius = cornerRadius(box);
    if (scheme == ColorScheme::Dark)
        return {ShadowSpec{box, radius, withAlpha(color, 0.25), 0.2 * size, QPointF(0, 0.08 * size)},
                ShadowSpec{box, radius, withAlpha(Qt::black, 0.35), 0.08 * size, QPointF(0, 0.04 * size)}};
    return {ShadowSpec{box, radius, withAlpha(color, 0.18), 0.2 * size, QPointF(0, 0.08 * size)}};
}

void paintIconChipBody(QPainter& painter, const QRectF& box, std::string_view symbol, const QColor& color,
                       ColorScheme scheme) {
    const qreal size = box.width(), radius = cornerRadius(box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    if (scheme == ColorScheme::Dark) {
        painter.fillPath(shape, color);
        QLinearGradient gloss(box.topLeft(), box.bottomLeft());
        gloss.setColorAt(0, withAlpha(Qt::white, 0.3));
        gloss.setColorAt(0.5, withAlpha(Qt::white, 0.04));
        gloss.setColorAt(1, withAlpha(Qt::black, 0.16));
        painter.fillPath(shape, gloss);
        // This inner save keeps the clip, the low opacity and the overlay mode to the grain;
        // without the restore after it, the rim and the symbol would be drawn almost invisibly.
        painter.save();
        painter.setClipPath(shape);
        painter.setOpacity(0.08);
        painter.setCompositionMode(QPainter::CompositionMode_Overlay);
        painter.fillRect(box, QBrush(Grain::image()));
        painter.restore();
        QLinearGradient rim(box.topLeft(), box.bottomLeft());
        rim.setColorAt(0, withAlpha(Qt::white, 0.45));
        rim.setColorAt(1, withAlpha(Qt::white, 0.08));
        strokeInside(painter, box, radius, 0.8, rim);
        // At a width of 32 the symbol is asked for at 14.08, which Icons::paint scales by 1.2 and
        // rounds to a 17 px glyph.
        Icons::paint(painter, box, symbol, Qt::white, 0.44 * size);
    } else {
        painter.fillPath(shape, Theme::chip());
        strokeInside(painter, box, radius, 0.8, Theme::edge(box));
        QLinearGradient tint(box.topLeft(), box.bottomLeft());
        tint.setColorAt(0, withAlpha(color, 0.75));
        tint.setColorAt(1, color);
        Icons::paint(painter, box, symbol, tint, 0.44 * size);
    }
    painter.restore();
}

void paintIconChip(QPainter& painter, const QRectF& box, std::string_view symbol, const QColor& color,
                   ColorScheme scheme) {
    for (const ShadowSpec& shadow : iconChipShadows(box, color, scheme)) ShadowCache::paint(painter, shadow);
    paintIconChipBody(painter, box, symbol, color, scheme);
}

IconChip::IconChip(std::string symbol, std::optional<QColor> color, qreal size, QWidget* parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_color(color), m_size(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

IconChip* IconChip::forTool(Tool tool, qreal size, QWidget* parent) {
    return new IconChip(std::string(symbol(tool)), toolColor(tool), size, parent);
}

QSize IconChip::sizeHint() const { return QSize(qCeil(m_size), qCeil(m_size)); }

// Resolved at each call, so a chip without a colour of its own takes on a new accent at its next
// repaint.
QColor IconChip::color() const { return m_color.value_or(Theme::accent()); }

std::vector<ShadowSpec> IconChip::castShadows() const {
    // The box is in the chip's own coordinates and matches the one in paintEvent(), so shadow and
    // body line up.
    return iconChipShadows(QRectF(0, 0, m_size, m_size), color(), Theme::scheme());
}

void IconChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintIconChipBody(painter, QRectF(0, 0, m_size, m_size), m_symbol, color(), Theme::scheme());
}

}  // namespace quarrix
