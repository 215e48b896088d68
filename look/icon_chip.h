// The icon chip: a tinted rounded tile with a symbol. In the dark scheme it is glossy (the tint
// filled, a top highlight, grain, a bright inner edge and a coloured glow); in the light scheme it
// is a white tile with the symbol in a gradient of the tint. It switches with the scheme alone.
#pragma once

#include "catalog/tool.h"
#include "look/palette.h"
#include "look/shadow_cache.h"
#include "look/surface.h"

#include <QWidget>

#include <string>
#include <vector>

namespace quarrix {

// The chip's shadows, bottom first, for a chip filling box.
std::vector<ShadowSpec> iconChipShadows(const QRectF& box, const QColor& color, ColorScheme scheme);
// The chip without its shadows.
void paintIconChipBody(QPainter& painter, const QRectF& box, std::string_view symbol, const QColor& color,
                       ColorScheme scheme);
// Shadows, then the chip.
void paintIconChip(QPainter& painter, const QRectF& box, std::string_view symbol, const QColor& color,
                   ColorScheme scheme);

class IconChip : public QWidget, public CastsShadow {
    Q_OBJECT

public:
    // color none: the accent, read when painting.
    explicit IconChip(std::string symbol, std::optional<QColor> color = std::nullopt, qreal size = 32,
                      QWidget* parent = nullptr);

    // The chip of a tool: its symbol in its own colour.
    static IconChip* forTool(Tool tool, qreal size = 32, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    std::vector<ShadowSpec> castShadows() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color() const;

    std::string m_symbol;
    std::optional<QColor> m_color;
    qreal m_size;
};

}  // namespace quarrix
