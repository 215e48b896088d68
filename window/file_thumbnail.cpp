/*
 * Draws a file as a circle holding the best picture it has so far: the loaded preview, else the
 * icon found from the file's name, else a symbol for its kind. setFile picks the icon, schedules a
 * repaint and calls load. The loader's callback later stores the preview and repaints, so painting
 * never waits for it.
 */
#include "window/file_thumbnail.h"

#include "catalog/file_kind.h"
#include "engine/file_collector.h"
#include "look/icons.h"
#include "look/theme.h"
#include "window/thumbnail_loader.h"

#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>

namespace quarrix {

namespace {

constexpr qreal ringWidth = 2.5;

QIcon fileTypeIcon(const std::filesystem::path& file) {
    static const QMimeDatabase database;
    const QString path = QString::fromStdString(file.string());
    // MatchExtension goes by the name alone and does not open the file, so pointing a row at a new
    // file stays quick.
    const QMimeType type = database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    return icon;
}

// Drawn where the desktop's icon theme has no icon: the symbol of the file's kind.
std::string fallbackSymbol(const std::filesystem::path& file) {
    if (FileCollector::isDirectory(file)) return "folder.fill";
    if (const auto kind = fileKind(file)) return std::string(symbol(*kind));
    return "doc.fill";
}

}  // namespace

FileThumbnail::FileThumbnail(qreal size, ThumbnailLoader* loader, QWidget* parent)
    : QWidget(parent), m_size(size), m_loader(loader ? loader : &ThumbnailLoader::shared()) {
    setFixedSize(sizeHint());
}

QSize FileThumbnail::sizeHint() const { return QSize(qRound(m_size), qRound(m_size)); }

void FileThumbnail::setFile(const std::filesystem::path& file) {
    // A repeated call for the same file is skipped only once an icon was found. Without one, the
    // lookup and the preview request run again.
    if (file == m_file && !m_icon.isNull()) return;
    m_file = file;
    m_icon = fileTypeIcon(file);
    update();
    load();
}

void FileThumbnail::load() {
    // Each request carries its number; only the newest may change what the view shows.
    const std::uint64_t request = ++m_request;
    m_loader->load(m_file, int(m_size * 2), this, [this, request](const QImage& preview) {
        // If file A was request 1 and file B is request 2, a late answer for A finds 1 against 2
        // and is ignored.
        if (request != m_request) return;
        m_preview = preview;
        update();
    });
}

std::vector<ShadowSpec> FileThumbnail::castShadows() const {
    const QRectF shape(QPointF(0, 0), QSizeF(m_size, m_size));
    return {ShadowSpec{shape, m_size / 2, Theme::shadow(), 4, QPointF(0, 2)}};
}

void FileThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(0, 0, m_size, m_size);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setClipPath(clip);
    painter.fillPath(clip, Theme::chip());
    if (!m_preview.isNull()) {
        // Fill the circle, keeping the picture's proportions.
        const QSizeF scaled = QSizeF(m_preview.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        // A 200 x 100 preview in a 34 circle scales to 68 x 34 and starts at x = -17, so the clip
        // cuts the same amount from both sides.
        const QRectF target(circle.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
        painter.drawImage(target, m_preview);
    } else if (!m_icon.isNull()) {
        const qreal inset = m_size * 0.14;
        const QRectF box = circle.adjusted(inset, inset, -inset, -inset);
        m_icon.paint(&painter, box.toAlignedRect());
    } else {
        Icons::paint(painter, circle, fallbackSymbol(m_file), withAlpha(Theme::secondary(), 0.8), m_size * 0.42);
    }
    painter.setClipping(false);
    QPen ring(Theme::chip(), ringWidth);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the circle shrinks by half the ring's width. Otherwise the
    // outer half would fall outside the widget.
    painter.drawEllipse(circle.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2));
}

}  // namespace quarrix
