// How handwriting is drawn. Pad strokes (points in the pad's own coordinates, y down) become a
// smooth path: each stroke runs through quadratic curves to the midpoints of its points, so a
// shaky mouse line reads as ink rather than as a polygon, and a single point still shows as a dot
// under a round cap. A saved drawing (normalised, y up, with its aspect) is fitted into any box
// without distortion. A typed signature is drawn as the glyph outlines of its name in its script
// font, scaled down to fit its box, so it scales like the drawn ones and fills the same space.
//
// SignatureGlyph is the widget that shows any signature; the signature sheet shows saved ones
// with it, and the editor's toolbar shows the current one.
#pragma once

#include "editor/signature.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QWidget>

#include <optional>
#include <vector>

namespace quarrix::editor {

using PadStroke = std::vector<QPointF>;
using PadStrokes = std::vector<PadStroke>;

// The blue-black of signing ink; the same in every theme.
QColor signatureInk();

// The smoothed path of strokes, each stroke a subpath of its own, in order.
QPainterPath strokePath(const PadStrokes& strokes);

// The box a drawing of this aspect takes in rect: as wide as rect when that fits, else as high,
// centred. Aspects of 0.2 or less are treated as 0.2 when fitting by width, so a very tall
// drawing does not become a sliver.
QRectF fittedBox(double aspect, const QRectF& rect);
// The saved drawing's strokes mapped into its fitted box in rect (y down), as a smoothed path.
QPainterPath fittedStrokes(const Signature& signature, const QRectF& rect);

// The outlines of text set in font, centred in rect and scaled down (never below minimumScale of
// the font's size) to fit its width. Empty for empty text.
QPainterPath textOutline(const QString& text, const QFont& font, const QRectF& rect, qreal minimumScale);

// Draws the signature into rect: a typed one as its name in its font at 34 (shrinking to a fifth
// to fit), a drawn one as its fitted strokes at lineWidth with round ends.
void paintSignature(QPainter& painter, const Signature& signature, const QRectF& rect, const QColor& color,
                    qreal lineWidth = 2);

// A signature drawn into the widget's whole area.
class SignatureGlyph : public QWidget {
    Q_OBJECT

public:
    explicit SignatureGlyph(QWidget* parent = nullptr);
    SignatureGlyph(const Signature& signature, const QColor& color, qreal lineWidth, QWidget* parent = nullptr);

    const std::optional<Signature>& signature() const { return m_signature; }
    void setSignature(const std::optional<Signature>& signature);
    void setColor(const QColor& color);
    void setLineWidth(qreal lineWidth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Signature> m_signature;
    QColor m_color;
    qreal m_lineWidth = 2;
};

// Pad strokes in the model's point type, for Signature::drawn.
std::vector<std::vector<pdf::Point>> toModelStrokes(const PadStrokes& strokes);

}  // namespace quarrix::editor
