/*
 * Turns signatures into painter paths and draws them. Drawn ones are mapped from their normalised
 * points into a fitted box and smoothed by strokePath, the same function that takes raw pad
 * strokes; typed ones become glyph outlines scaled into the rectangle. paintSignature picks
 * between the two by kind, and SignatureGlyph repaints through it whenever its signature, colour
 * or line width changes.
 */
#include "editor/window/signature_glyphs.h"

#include "editor/window/signature_fonts.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace quarrix::editor {

namespace {

constexpr qreal typedSize = 34;
constexpr qreal typedMinimumScale = 0.2;

// Uses each point as the control of a curve that ends halfway to the next, so neighbouring curves
// meet without a corner. For (0,0), (10,0), (10,10) the path goes to (5,0), bends around (10,0) to
// (10,5), then runs straight to (10,10).
QPainterPath smoothStroke(const PadStroke& points) {
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(points.front());
    if (points.size() == 1) {
        // A round cap on a tenth of a point draws a dot where the pen touched.
        path.lineTo(points.front() + QPointF(0.1, 0));
        return path;
    }
    for (size_t index = 1; index < points.size(); ++index) {
        const QPointF& previous = points[index - 1];
        path.quadTo(previous, (previous + points[index]) / 2);
    }
    // The last curve stops at a midpoint; without this line the stroke would end short of where
    // the pen lifted.
    path.lineTo(points.back());
    return path;
}

}  // namespace

QColor signatureInk() { return QColor::fromRgbF(0.10f, 0.16f, 0.42f, 1.0f); }

QPainterPath strokePath(const PadStrokes& strokes) {
    QPainterPath path;
    for (const PadStroke& stroke : strokes) path.addPath(smoothStroke(stroke));
    return path;
}

QRectF fittedBox(double aspect, const QRectF& rect) {
    qreal width = rect.width();
    // The floor also keeps a zero aspect from dividing by zero. In a 200 by 50 rect, aspect 2 asks
    // for height 100, which is too high, so the box becomes 100 by 50. That second case uses the
    // aspect as given, without the floor.
    qreal height = width / (aspect <= 0.2 ? 0.2 : aspect);
    if (rect.height() < height) {
        height = rect.height();
        width = aspect * height;
    }
    return QRectF(rect.center().x() - width / 2, rect.center().y() - height / 2, width, height);
}

QPainterPath fittedStrokes(const Signature& signature, const QRectF& rect) {
    const QRectF box = fittedBox(signature.aspect, rect);
    PadStrokes mapped;
    mapped.reserve(signature.strokes.size());
    for (const auto& stroke : signature.strokes) {
        PadStroke points;
        points.reserve(stroke.size());
        // Saved points have y up and the painter has y down, hence 1 - y: in a box with top 10 and
        // height 50, y 1 lands at 10 and y 0 at 60.
        for (const pdf::Point& point : stroke)
            points.emplace_back(box.left() + box.width() * point.x, box.top() + box.height() * (1 - point.y));
        mapped.push_back(std::move(points));
    }
    return strokePath(mapped);
}

QPainterPath textOutline(const QString& text, const QFont& font, const QRectF& rect, qreal minimumScale) {
    QPainterPath outline;
    if (text.isEmpty()) return outline;
    // Script faces overlap their strokes where letters join; only the winding rule fills those
    // overlaps instead of punching holes in them.
    outline.setFillRule(Qt::WindingFill);
    outline.addText(0, 0, font, text);
    const QRectF bounds = outline.boundingRect();
    // Text made only of spaces has no outline, and its empty bounds would divide by zero below.
    if (bounds.isEmpty()) return outline;
    // Height limits the scale too, and the 1 prevents enlarging. Bounds of 250 by 30 in a 100 by
    // 40 rect give 0.4. Bounds 1000 wide would give 0.1, which a minimum of 0.2 raises, so the
    // text then runs past the rect.
    const qreal fit = std::min({qreal(1), rect.width() / bounds.width(), rect.height() / bounds.height()});
    const qreal scale = std::max(fit, minimumScale);
    QTransform transform;
    // QTransform applies the last call first: the outline's centre moves to the origin, is scaled
    // there, then moves to the centre of rect. Another order would shift the text as it scales.
    transform.translate(rect.center().x(), rect.center().y());
    transform.scale(scale, scale);
    transform.translate(-bounds.center().x(), -bounds.center().y());
    return transform.map(outline);
}

void paintSignature(QPainter& painter, const Signature& signature, const QRectF& rect, const QColor& color,
                    qreal lineWidth) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (signature.kind == Signature::Kind::Typed) {
        const QFont font = scriptFont(signature.fontName, typedSize);
        painter.fillPath(textOutline(QString::fromStdString(signature.text), font, rect, typedMinimumScale), color);
    } else {
        QPen pen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        painter.strokePath(fittedStrokes(signature, rect), pen);
    }
    painter.restore();
}

SignatureGlyph::SignatureGlyph(QWidget* parent) : QWidget(parent), m_color(signatureInk()) {
    // Clicks pass through to the widget underneath, so a glyph can sit on a button without
    // blocking it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

SignatureGlyph::SignatureGlyph(const Signature& signature, const QColor& color, qreal lineWidth, QWidget* parent)
    : QWidget(parent), m_signature(signature), m_color(color), m_lineWidth(lineWidth) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SignatureGlyph::setSignature(const std::optional<Signature>& signature) {
    if (signature == m_signature) return;
    m_signature = signature;
    update();
}

void SignatureGlyph::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    update();
}

void SignatureGlyph::setLineWidth(qreal lineWidth) {
    if (lineWidth == m_lineWidth) return;
    m_lineWidth = lineWidth;
    update();
}

void SignatureGlyph::paintEvent(QPaintEvent*) {
    if (!m_signature) return;
    QPainter painter(this);
    paintSignature(painter, *m_signature, QRectF(rect()), m_color, m_lineWidth);
}

// Copies coordinates unchanged, so the result is still in pad units with y down; nothing is
// normalised here.
std::vector<std::vector<pdf::Point>> toModelStrokes(const PadStrokes& strokes) {
    std::vector<std::vector<pdf::Point>> model;
    model.reserve(strokes.size());
    for (const PadStroke& stroke : strokes) {
        std::vector<pdf::Point> points;
        points.reserve(stroke.size());
        for (const QPointF& point : stroke) points.push_back({point.x(), point.y()});
        model.push_back(std::move(points));
    }
    return model;
}

}  // namespace quarrix::editor
