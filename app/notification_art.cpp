/*
 * Paints the square picture that goes with a notification and saves it as a PNG. The work goes
 * through file(): it loads the preview's thumbnail, has render() paint the card, and writes it
 * under a new name in the artwork folder, giving nothing as soon as a step fails. render() paints
 * from back to front, so the order of its calls decides what covers what. The helpers work in a
 * 300-point square and leave the pixels to the painter's scale. previewCandidate() stands apart
 * and picks the output that can serve as the preview.
 */
#include "app/notification_art.h"

#include "app/desktop_libraries.h"

#include "catalog/file_kind.h"
#include "engine/file_collector.h"
#include "look/fonts.h"
#include "look/icons.h"
#include "look/palette.h"
#include "look/shadow_cache.h"
#include "look/tool_colors.h"
#include "platform/notify/artwork_folder.h"

#include <QConicalGradient>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace quarrix::NotificationArt {

namespace {

namespace fs = std::filesystem;

// The card is laid out in points and drawn at twice that in pixels.
constexpr double points = 300;
// Derived from `side`, so another picture size rescales the whole card and no coordinate below has
// to change.
constexpr double scale = side / points;
QColor rgb(double red, double green, double blue, double opacity = 1) { return QColor::fromRgbF(red, green, blue, opacity); }

// Replaces the colour's own alpha, not multiplied with it.
QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

// Fixed rather than taken from the palette, and shared by the ring and the badge so that both show
// a status in the same colour.
const QColor orange = rgb(0.98, 0.55, 0.2);
const QColor green = rgb(0.16, 0.7, 0.4);
const QColor gray = rgb(0.56, 0.56, 0.58);

// All measures are fractions of `size`, so the 150-point circle inside the ring and the 64-point
// one in the corner keep the same proportions; at 150 the symbol is given 66 points (0.44 * 150).
void drawToolCircle(QPainter& painter, Tool tool, const QPointF& centre, double size) {
    const QColor tint = toolColor(tool);
    const QRectF frame(centre.x() - size / 2, centre.y() - size / 2, size, size);
    ShadowCache::paint(painter, {frame, size / 2, withOpacity(tint, 0.22), 0.12 * size, QPointF(0, 0.05 * size)});
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(frame);

    QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
    fill.setColorAt(0, withOpacity(tint, 0.75));
    fill.setColorAt(1, tint);
    Icons::paint(painter, frame, symbol(tool), fill, 0.44 * size);
}

// A pale full track first, then the status arc over it with the same width. The 14-point stroke on
// a radius of 105 covers 98 to 112, which leaves 23 points around the tool circle of radius 75.
void drawRing(QPainter& painter, Status status, double progress, const Colours& colours) {
    const QPointF centre(points / 2, points / 2);
    const double radius = 105;
    const QRectF bounds(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(Qt::white, 0.7), 14, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(bounds);

    const bool ongoing = status == Status::Running || status == Status::Paused;
    // A job at 0 still shows a short arc of 14.4 degrees (0.04 * 360). A quarter done gives 90
    // degrees, a span of -1440 in Qt's units. Ended jobs get the full ring whatever their progress
    // was.
    const double end = ongoing ? std::max(0.04, std::clamp(progress, 0.0, 1.0)) : 1.0;
    QBrush arc;
    switch (status) {
    case Status::Running: {
        // Clockwise from the right, as the arc itself runs; Qt's conical gradient turns the
        // other way, so the stops are laid in reverse.
        QConicalGradient sweep(centre, 0);
        // The same pink at 0 and at 1, so the colours meet without a seam where the sweep closes.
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
    // Round caps finish the two ends of a partial arc; a full ring has no ends to finish.
    painter.setPen(QPen(arc, 14, Qt::SolidLine, end >= 1 ? Qt::FlatCap : Qt::RoundCap));
    // From the top, clockwise: Qt counts angles anticlockwise in sixteenths of a degree.
    painter.drawArc(bounds, 90 * 16, -static_cast<int>(std::lround(end * 360 * 16)));
}

// A 236-point tile in the middle of the card, 32 points from each edge, with the picture centred
// on it.
void drawPreview(QPainter& painter, const QImage& preview) {
    const QRectF tile((points - 236) / 2, (points - 236) / 2, 236, 236);
    ShadowCache::paint(painter, {tile, 34, rgb(0.42, 0.28, 0.66, 0.18), 16, QPointF(0, 8)});
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Qt::white, 0.9));
    painter.drawRoundedRect(tile, 34, 34);

    const QRectF inner = tile.adjusted(22, 22, -22, -22);
    // The picture is fitted whole into 192 by 192 points and small ones are enlarged: 400 by 200
    // becomes 192 by 96, placed at (54, 102).
    QSizeF fitted = QSizeF(preview.size()).scaled(inner.size(), Qt::KeepAspectRatio);
    const QRectF target(inner.center().x() - fitted.width() / 2, inner.center().y() - fitted.height() / 2,
                        fitted.width(), fitted.height());
    // Without this hint the scaled picture would be drawn with jagged edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, preview);
}

QString percentText(double progress) {
    // NaN is replaced before the clamp, which needs values it can order, and before the cast to
    // int, which is undefined for NaN. Rounding is to the nearest: 0.426 shows 43%, and 0.996
    // already shows 100%.
    const double percent = std::round(std::clamp(std::isnan(progress) ? 0.0 : progress, 0.0, 1.0) * 100);
    return QString::number(static_cast<int>(percent)) + QLatin1Char('%');
}

void drawPercentBadge(QPainter& painter, double progress, const Colours& colours) {
    const QFont font = Fonts::rounded(26, QFont::DemiBold);
    const QString text = percentText(progress);
    const QFontMetricsF metrics(font);
    // Measured from the text, so the capsule grows to the left for a longer one while its right
    // edge stays 16 points from the card's.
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
        std::string_view symbol;
        QColor colour;
    };
    // The last branch takes every status not named before it. That is Stopped here, because
    // render() gives Running the percent badge instead.
    const Badge badge = status == Status::Paused    ? Badge{"pause.fill", orange}
                        : status == Status::Done    ? Badge{"checkmark", green}
                        : status == Status::Problem ? Badge{"exclamationmark", orange}
                                                    : Badge{"stop.fill", gray};
    // The same 16-point margins as the percent badge, so the corner looks settled when a running
    // job changes to another status.
    const QRectF frame(points - 16 - 56, 16, 56, 56);
    QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
    fill.setColorAt(0, badge.colour.lighter(115));
    fill.setColorAt(1, badge.colour);
    painter.setBrush(fill);
    painter.setPen(QPen(Qt::white, 4));
    painter.drawEllipse(frame.adjusted(2, 2, -2, -2));  // the stroke stays inside the circle
    Icons::paint(painter, frame, badge.symbol, Qt::white, 26);
}

}  // namespace

// Takes the light variants even on a dark desktop, because the card's own background is fixed and
// pale. The values are matched to the fields of Colours by position, so their order matters.
Colours Colours::live() {
    const Palette& palette = Palette::current();
    const auto light = [](const AdaptiveColor& colour) { return colour.resolve(ColorScheme::Light); };
    return {light(palette.highlight), light(palette.cool), light(palette.accent2), light(palette.accent)};
}

// The first match in the order of `outputs` wins, and a folder is searched where it stands: one
// that holds an image comes before an image listed after it. The limit counts entries of
// `outputs`, not the files inside folders.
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

QImage render(Tool tool, Status status, double progress, const QImage& preview, const Colours& colours) {
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    // Qt gives a null image when the memory can't be had; it is passed on, and file() then stops.
    if (picture.isNull()) return {};
    // A new QImage holds arbitrary pixels. Cleared first, the corners outside the rounded card
    // stay transparent.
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
    // Two glows from opposite corners, each faded out at 220 points. They fill the card's path
    // rather than a rectangle, which would colour the transparent corners.
    for (const auto& [corner, colour] : {std::pair{QPointF(0, 0), withOpacity(colours.pink, 0.35)},
                                         std::pair{QPointF(points, points), withOpacity(colours.sky, 0.3)}}) {
        QRadialGradient glow(corner, 220);
        glow.setColorAt(0, colour);
        glow.setColorAt(1, withOpacity(colour, 0));
        painter.fillPath(card, glow);
    }

    // With a preview the ring is left out, so a running job's progress then shows in the badge
    // alone.
    if (!preview.isNull()) {
        drawPreview(painter, preview);
    } else {
        drawRing(painter, status, progress, colours);
        drawToolCircle(painter, tool, QPointF(points / 2, points / 2), 150);
    }
    // Painted after the tile, which reaches to 268 points from the left and so lies partly under a
    // badge that starts at 228.
    if (status == Status::Running) {
        drawPercentBadge(painter, progress, colours);
    } else {
        drawSymbolBadge(painter, status);
    }
    // Last, since it overlaps the tile's lower left corner. The centre (46, 254) and radius 32
    // leave 14 points to the left and bottom edges.
    if (!preview.isNull()) drawToolCircle(painter, tool, QPointF(14 + 32, points - 14 - 32), 64);
    return picture;
}

std::optional<QString> file(Tool tool, Status status, double progress, const std::optional<fs::path>& preview,
                            const Colours& colours) {
    // A null thumbnail has the same effect as no preview: the card shows the ring.
    const QImage card = render(tool, status, progress, preview ? desktopLibraries().notificationThumbnail(*preview) : QImage(), colours);
    if (card.isNull()) return std::nullopt;
    const std::optional<fs::path> folder = ArtworkFolder::ensure();
    if (!folder) return std::nullopt;
    // A new name for each card, so saving one doesn't overwrite a picture that an earlier
    // notification may still be showing.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
    const QString path = QString::fromStdString((*folder / name.toStdString()).string());
    // PNG loses nothing, so pngQuality trades file size against time and not the look. A failed
    // write returns no path.
    if (!card.save(path, "PNG", pngQuality)) return std::nullopt;
    return path;
}

}  // namespace quarrix::NotificationArt
