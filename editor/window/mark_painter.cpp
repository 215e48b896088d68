#include "editor/window/mark_painter.h"

#include "editor/window/page_geometry.h"

#include <QFont>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <vector>
#include <map>

namespace quarrix::editor {

namespace {

QPainterPath inkPath(const std::vector<pdf::Point>& points, pdf::Point origin) {
    // The same smoothing the saved appearance uses: curves through the midpoints.
    QPainterPath path;
    if (points.empty()) return path;
    auto at = [&](const pdf::Point& point) { return QPointF(origin.x + point.x, origin.y + point.y); };
    path.moveTo(at(points[0]));
    if (points.size() == 1) {
        path.lineTo(at(points[0]) + QPointF(0.1, 0));
        return path;
    }
    for (size_t i = 1; i < points.size(); ++i) {
        const QPointF previous = at(points[i - 1]);
        path.cubicTo(previous, previous, (previous + at(points[i])) / 2);
    }
    path.lineTo(at(points.back()));
    return path;
}

// The lines a text mark covers: one per quadrilateral (a highlight another program made may span
// several lines in one annotation), or its bounds when it has none.
std::vector<QRectF> textLines(const pdf::Mark& mark) {
    std::vector<QRectF> lines;
    for (size_t first = 0; first + 4 <= mark.quad.size(); first += 4) {
        double left = mark.quad[first].x, right = left, bottom = mark.quad[first].y, top = bottom;
        for (size_t i = first + 1; i < first + 4; ++i) {
            left = std::min(left, mark.quad[i].x);
            right = std::max(right, mark.quad[i].x);
            bottom = std::min(bottom, mark.quad[i].y);
            top = std::max(top, mark.quad[i].y);
        }
        if (right > left && top > bottom) lines.emplace_back(mark.bounds.x + left, mark.bounds.y + bottom, right - left, top - bottom);
    }
    if (lines.empty()) lines.push_back(toQRect(mark.bounds));
    return lines;
}

// Glyphs are drawn at this pixel size and scaled, so any point size comes out exact.
constexpr int drawnSize = 100;

// The face loaded for drawing by glyph number, once per run of the program (the main thread's).
const QRawFont& rawFont(const pdf::FontFace& face) {
    static std::map<std::string, QRawFont> fonts;
    const std::string key = face.key();
    auto known = fonts.find(key);
    if (known == fonts.end()) {
        QRawFont font;
        if (face.program)
            font.loadFromData(QByteArray(face.program->data(), qsizetype(face.program->size())), drawnSize,
                              QFont::PreferNoHinting);
        else if (!face.file.empty())
            font.loadFromFile(QString::fromStdString(face.file.string()), drawnSize, QFont::PreferNoHinting);
        known = fonts.emplace(key, font).first;
    }
    return known->second;
}

void paintText(QPainter& painter, const pdf::Mark& mark) {
    // The same glyphs, in the same places, as the saved appearance: the shaped runs of
    // layoutText, the first baseline firstBaselineDepth below the top inset.
    if (mark.text.empty() || mark.fontSize <= 0) return;
    const pdf::TextBlock block =
        pdf::layoutText(mark.text, mark.face, mark.fontSize, std::max(1.0, mark.bounds.width - 2 * pdf::textInset.width));
    painter.setPen(toQColor(mark.color));
    const double baseline = mark.bounds.y + mark.bounds.height - pdf::textInset.height - pdf::firstBaselineDepth(mark.fontSize);
    paintTextBlock(painter, block, mark.fontSize, {mark.bounds.x + pdf::textInset.width, baseline});
}

}  // namespace

void paintTextBlock(QPainter& painter, const pdf::TextBlock& block, double fontSize, pdf::Point firstBaseline) {
    // Right-to-left runs are already in drawing order, joined letters already chosen.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double scale = drawnSize / fontSize;
    double baseline = firstBaseline.y;
    for (const auto& line : block.runs) {
        for (const pdf::TextRun& run : line) {
            const QRawFont& font = rawFont(block.faces[run.face]);
            if (!font.isValid()) continue;
            QList<quint32> glyphs;
            QList<QPointF> positions;
            double x = run.x;
            for (size_t i = 0; i < run.glyphs.size(); ++i) {
                const pdf::Point offset = i < run.offsets.size() ? run.offsets[i] : pdf::Point{};
                glyphs.append(quint32(run.glyphs[i]));
                // Shaping's shifts are y up, like the page; the glyph run draws y down.
                positions.append(QPointF((x + offset.x) * scale, -offset.y * scale));
                x += run.advances[i];
            }
            QGlyphRun glyphRun;
            glyphRun.setRawFont(font);
            glyphRun.setGlyphIndexes(glyphs);
            glyphRun.setPositions(positions);
            painter.save();
            painter.translate(firstBaseline.x, baseline);
            // Page space runs y up; glyphs are drawn y down.
            painter.scale(1 / scale, -1 / scale);
            painter.drawGlyphRun(QPointF(0, 0), glyphRun);
            painter.restore();
        }
        baseline -= block.lineHeight;
    }
    painter.restore();
}

void paintMark(QPainter& painter, const pdf::Mark& mark) {
    const QRectF bounds = toQRect(mark.bounds);
    const QColor color = toQColor(mark.color);
    painter.save();
    switch (mark.kind) {
    case pdf::MarkKind::Highlight:
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        for (const QRectF& line : textLines(mark)) painter.fillRect(line, color);
        break;
    case pdf::MarkKind::Underline:
    case pdf::MarkKind::StrikeOut:
        for (const QRectF& line : textLines(mark)) {
            const double thickness = std::max(1.0, line.height() / 14);
            const double y = line.top() + (mark.kind == pdf::MarkKind::Underline ? thickness : line.height() / 2);
            painter.setPen(QPen(color, thickness));
            painter.drawLine(QPointF(line.left(), y), QPointF(line.right(), y));
        }
        break;
    case pdf::MarkKind::Ink: {
        painter.setPen(QPen(color, mark.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        for (const auto& stroke : mark.strokes) painter.drawPath(inkPath(stroke, {mark.bounds.x, mark.bounds.y}));
        break;
    }
    case pdf::MarkKind::Square: {
        const bool stroked = mark.color.alpha > 0 && mark.lineWidth > 0;
        const double inset = stroked ? mark.lineWidth / 2 : 0;
        const QRectF box = bounds.adjusted(inset, inset, -inset, -inset);
        if (mark.interior) painter.fillRect(box, toQColor(*mark.interior));
        if (stroked) {
            painter.setPen(QPen(color, mark.lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box);
        }
        break;
    }
    case pdf::MarkKind::FreeText: paintText(painter, mark); break;
    }
    painter.restore();
}

}  // namespace quarrix::editor
