#include "app/notification_art.h"

#include "catalog/file_kind.h"
#include "engine/file_collector.h"
#include "platform/image/image_decoder.h"
#include "platform/image/image_failure.h"
#include "platform/image/pixel_operations.h"
#include "platform/notify/artwork_folder.h"

#include <QConicalGradient>
#include <QFont>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cmath>

namespace quarrix::NotificationArt {

namespace {

namespace fs = std::filesystem;

// The card is laid out in points and drawn at twice that in pixels.
constexpr double points = 300;
constexpr double scale = side / points;
// A preview larger than this is not a picture anyone means to preview.
constexpr std::int64_t previewPixelLimit = 400'000'000;

QColor rgb(double red, double green, double blue, double opacity = 1) { return QColor::fromRgbF(red, green, blue, opacity); }

QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

const QColor orange = rgb(0.98, 0.55, 0.2);
const QColor green = rgb(0.16, 0.7, 0.4);
const QColor gray = rgb(0.56, 0.56, 0.58);

// Symbols are drawn from the Material Icons font by ligature name; without the font a tool shows
// the first letter of its title instead.
const QString iconFamily = QStringLiteral("Material Icons");

bool hasIconFont() {
    static const bool present = QFontDatabase::families().contains(iconFamily);
    return present;
}

QString toolIconName(Tool tool) {
    static constexpr std::array<const char*, toolCount> names = {
        "auto_fix_high", "swap_horiz", "photo_size_select_large", "compress", "rotate_right", "filter_b_and_w",
        "location_off", "picture_as_pdf", "collections", "merge_type", "call_split", "compress",
        "document_scanner", "rotate_90_degrees_ccw", "lock", "edit", "text_snippet", "description", "animation",
        "inventory_2", "polyline", "draw", "video_settings", "movie", "music_note", "gif", "slideshow",
        "graphic_eq", "music_video"};
    return QString::fromLatin1(names[static_cast<std::size_t>(tool)]);
}

void drawSymbol(QPainter& painter, const QRectF& frame, const QString& iconName, const QString& fallback,
                double size, const QBrush& brush) {
    QFont font;
    QString text = fallback;
    if (hasIconFont()) {
        font = QFont(iconFamily);
        text = iconName;
    } else {
        font.setWeight(QFont::Bold);
        size *= 0.8;
    }
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    painter.setFont(font);
    painter.setPen(QPen(brush, 0));
    painter.drawText(frame, Qt::AlignCenter, text);
}

// A few widening, fading copies of a rounded shape stand in for a blur.
void drawSoftShadow(QPainter& painter, const QRectF& shape, double cornerRadius, const QColor& colour, double radius,
                    double dy) {
    painter.save();
    painter.setPen(Qt::NoPen);
    const int steps = 6;
    painter.setBrush(withOpacity(colour, colour.alphaF() / steps * 1.6));
    for (int step = steps; step >= 1; --step) {
        const double grow = radius * step / steps;
        const QRectF halo = shape.adjusted(-grow, -grow, grow, grow).translated(0, dy);
        painter.drawRoundedRect(halo, cornerRadius + grow, cornerRadius + grow);
    }
    painter.restore();
}

void drawToolCircle(QPainter& painter, Tool tool, const QPointF& centre, double size) {
    const QColor tint = toolColour(tool);
    const QRectF frame(centre.x() - size / 2, centre.y() - size / 2, size, size);
    drawSoftShadow(painter, frame, size / 2, withOpacity(tint, 0.22), 0.12 * size, 0.05 * size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(frame);

    QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
    fill.setColorAt(0, withOpacity(tint, 0.75));
    fill.setColorAt(1, tint);
    const QString title = QString::fromUtf8(quarrix::title(tool).data(), 1);
    drawSymbol(painter, frame, toolIconName(tool), title, 0.44 * size * 1.3, fill);
}

void drawRing(QPainter& painter, Status status, double progress, const Colours& colours) {
    const QPointF centre(points / 2, points / 2);
    const double radius = 105;
    const QRectF bounds(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(Qt::white, 0.7), 14, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(bounds);

    const bool ongoing = status == Status::Running || status == Status::Paused;
    const double end = ongoing ? std::max(0.04, std::clamp(progress, 0.0, 1.0)) : 1.0;
    QBrush arc;
    switch (status) {
    case Status::Running: {
        // Clockwise from the right, as the arc itself runs; Qt's conical gradient turns the
        // other way, so the stops are laid in reverse.
        QConicalGradient sweep(centre, 0);
        sweep.setColorAt(0, colours.pink);
        sweep.setColorAt(1.0 / 3, colours.purple);
        sweep.setColorAt(2.0 / 3, colours.violet);
        sweep.setColorAt(1, colours.pink);
        arc = sweep;
        break;
    }
    case Status::Paused:
    case Status::Problem: arc = orange; break;
    case Status::Done: arc = green; break;
    case Status::Stopped: arc = gray; break;
    }
    painter.setPen(QPen(arc, 14, Qt::SolidLine, end >= 1 ? Qt::FlatCap : Qt::RoundCap));
    // From the top, clockwise: Qt counts angles anticlockwise in sixteenths of a degree.
    painter.drawArc(bounds, 90 * 16, -static_cast<int>(std::lround(end * 360 * 16)));
}

void drawPreview(QPainter& painter, const QImage& preview) {
    const QRectF tile((points - 236) / 2, (points - 236) / 2, 236, 236);
    drawSoftShadow(painter, tile, 34, rgb(0.42, 0.28, 0.66, 0.18), 16, 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Qt::white, 0.9));
    painter.drawRoundedRect(tile, 34, 34);

    const QRectF inner = tile.adjusted(22, 22, -22, -22);
    QSizeF fitted = QSizeF(preview.size()).scaled(inner.size(), Qt::KeepAspectRatio);
    const QRectF target(inner.center().x() - fitted.width() / 2, inner.center().y() - fitted.height() / 2,
                        fitted.width(), fitted.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, preview);
}

QString percentText(double progress) {
    const double percent = std::round(std::clamp(std::isnan(progress) ? 0.0 : progress, 0.0, 1.0) * 100);
    return QString::number(static_cast<int>(percent)) + QLatin1Char('%');
}

void drawPercentBadge(QPainter& painter, double progress, const Colours& colours) {
    QFont font;
    font.setPixelSize(26);
    font.setWeight(QFont::DemiBold);
    const QString text = percentText(progress);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text) + 28;
    const double height = metrics.height() + 14;
    const QRectF capsule(points - 16 - width, 16, width, height);
    QLinearGradient fill(capsule.topLeft(), capsule.bottomRight());
    fill.setColorAt(0, colours.pink);
    fill.setColorAt(0.5, colours.violet);
    fill.setColorAt(1, colours.purple);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(capsule, height / 2, height / 2);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(capsule, Qt::AlignCenter, text);
}

void drawSymbolBadge(QPainter& painter, Status status) {
    struct Badge {
        const char* icon;
        const char* fallback;
        QColor colour;
    };
    const Badge badge = status == Status::Paused  ? Badge{"pause", "II", orange}
                        : status == Status::Done  ? Badge{"check", "✓", green}
                        : status == Status::Problem ? Badge{"priority_high", "!", orange}
                                                    : Badge{"stop", "■", gray};
    const QRectF frame(points - 16 - 56, 16, 56, 56);
    QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
    fill.setColorAt(0, badge.colour.lighter(115));
    fill.setColorAt(1, badge.colour);
    painter.setBrush(fill);
    painter.setPen(QPen(Qt::white, 4));
    painter.drawEllipse(frame.adjusted(2, 2, -2, -2));  // the stroke stays inside the circle
    drawSymbol(painter, frame, QString::fromLatin1(badge.icon), QString::fromUtf8(badge.fallback), 34, Qt::white);
}

}  // namespace

QColor toolColour(Tool tool) {
    static const std::array<QColor, toolCount> colours = {
        rgb(0.93, 0.35, 0.62), rgb(0.49, 0.23, 0.93), rgb(0.2, 0.55, 1),    rgb(0.08, 0.66, 0.62),
        rgb(0.98, 0.55, 0.2),  rgb(0.4, 0.4, 0.52),   rgb(0.94, 0.3, 0.36), rgb(0.95, 0.38, 0.24),
        rgb(0.25, 0.5, 0.98),  rgb(0.62, 0.45, 0.99), rgb(0.91, 0.47, 0.98), rgb(0.1, 0.62, 0.7),
        rgb(0.36, 0.34, 0.95), rgb(0.97, 0.62, 0.18), rgb(0.9, 0.62, 0.1),  rgb(0.86, 0.26, 0.7),
        rgb(0.16, 0.7, 0.4),   rgb(0.2, 0.62, 0.95),  rgb(0.05, 0.7, 0.58), rgb(0.1, 0.58, 0.86),
        rgb(0.72, 0.3, 0.92),  rgb(0.96, 0.5, 0.14),  rgb(0.13, 0.66, 0.7), rgb(0.24, 0.48, 0.98),
        rgb(0.98, 0.45, 0.22), rgb(0.93, 0.29, 0.45), rgb(0.3, 0.42, 0.96), rgb(0.95, 0.3, 0.48),
        rgb(0.55, 0.36, 0.96)};
    return colours[static_cast<std::size_t>(tool)];
}

std::optional<fs::path> previewCandidate(const std::vector<fs::path>& outputs) {
    const std::size_t count = std::min<std::size_t>(outputs.size(), previewSearchLimit);
    for (std::size_t index = 0; index < count; ++index) {
        const fs::path& output = outputs[index];
        if (fileKind(output) == InputKind::Image) return output;
        if (!FileCollector::isDirectory(output)) continue;
        for (const fs::path& inside : FileCollector::expand({output}, Subfolders::Skip))
            if (fileKind(inside) == InputKind::Image) return inside;
    }
    return std::nullopt;
}

QImage thumbnail(const fs::path& file) {
    try {
        const image::Bitmap decoded = image::decode(file, previewPixelLimit).bitmap;
        const double shrink = std::min(1.0, static_cast<double>(previewLimit) / std::max(decoded.width(), decoded.height()));
        const int width = std::max(1, static_cast<int>(std::lround(decoded.width() * shrink)));
        const int height = std::max(1, static_cast<int>(std::lround(decoded.height() * shrink)));
        const image::Bitmap small = shrink < 1 ? image::resized(decoded, width, height) : decoded;
        const std::vector<std::uint8_t> pixels = small.rgba();
        if (pixels.size() != static_cast<std::size_t>(small.width()) * small.height() * 4) return {};
        return QImage(pixels.data(), small.width(), small.height(), small.width() * 4, QImage::Format_RGBA8888).copy();
    } catch (const image::ImageFailure&) {
        return {};
    }
}

QImage render(Tool tool, Status status, double progress, const QImage& preview, const Colours& colours) {
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) return {};
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.scale(scale, scale);

    // The card's rounded outline is filled rather than clipped to: everything else lies inside it,
    // and an antialiased clip costs more than all the drawing.
    QPainterPath card;
    card.addRoundedRect(QRectF(0, 0, points, points), 56, 56);
    QLinearGradient background(0, 0, points, points);
    background.setColorAt(0, rgb(0.99, 0.88, 0.97));
    background.setColorAt(0.5, rgb(0.93, 0.9, 1.0));
    background.setColorAt(1, rgb(0.87, 0.93, 1.0));
    painter.fillPath(card, background);
    for (const auto& [corner, colour] : {std::pair{QPointF(0, 0), withOpacity(colours.pink, 0.35)},
                                         std::pair{QPointF(points, points), withOpacity(colours.sky, 0.3)}}) {
        QRadialGradient glow(corner, 220);
        glow.setColorAt(0, colour);
        glow.setColorAt(1, withOpacity(colour, 0));
        painter.fillPath(card, glow);
    }

    if (!preview.isNull()) {
        drawPreview(painter, preview);
    } else {
        drawRing(painter, status, progress, colours);
        drawToolCircle(painter, tool, QPointF(points / 2, points / 2), 150);
    }
    if (status == Status::Running) {
        drawPercentBadge(painter, progress, colours);
    } else {
        drawSymbolBadge(painter, status);
    }
    if (!preview.isNull()) drawToolCircle(painter, tool, QPointF(14 + 32, points - 14 - 32), 64);
    return picture;
}

std::optional<QString> file(Tool tool, Status status, double progress, const std::optional<fs::path>& preview,
                            const Colours& colours) {
    const QImage card = render(tool, status, progress, preview ? thumbnail(*preview) : QImage(), colours);
    if (card.isNull()) return std::nullopt;
    const std::optional<fs::path> folder = ArtworkFolder::ensure();
    if (!folder) return std::nullopt;
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
    const QString path = QString::fromStdString((*folder / name.toStdString()).string());
    if (!card.save(path, "PNG", pngQuality)) return std::nullopt;
    return path;
}

}  // namespace quarrix::NotificationArt
