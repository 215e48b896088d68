// A round file preview: the file type's icon at once, the real preview once the loader made it.
// The view can be pointed at another file (the input list reuses its rows); a preview that arrives
// for the file it showed before is dropped, never shown on the wrong row.
#pragma once

#include "look/surface.h"

#include <QIcon>
#include <QImage>
#include <QWidget>

#include <filesystem>

namespace quarrix {

class ThumbnailLoader;

class FileThumbnail : public QWidget, public CastsShadow {
    Q_OBJECT
public:
    explicit FileThumbnail(qreal size = 34, ThumbnailLoader* loader = nullptr, QWidget* parent = nullptr);
    void setFile(const std::filesystem::path& file);
    const std::filesystem::path& file() const { return m_file; }
    const QImage& preview() const { return m_preview; }
    QSize sizeHint() const override;
    std::vector<ShadowSpec> castShadows() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void load();

    qreal m_size;
    ThumbnailLoader* m_loader;
    std::filesystem::path m_file;
    QImage m_preview;
    QIcon m_icon;
    std::uint64_t m_request = 0;
};

}  // namespace quarrix
