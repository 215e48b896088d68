// The editor's layered page pictures, made on worker threads so the window never waits for
// MuPDF: a small preview of every page first (the page strip's thumbnail and the page view's
// stand-in while it is sharpened), then sharp tiles at the view's exact scale for what is on
// screen, and each page's text and links for selection. Callers ask; what is not there yet is
// requested, and `updated` fires when something arrives. Pictures are kept up to a memory budget,
// the least recently used going first.
#pragma once

#include "editor/editor_page.h"
#include "platform/pdf/pdf_page_raster.h"

#include <QImage>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quarrix::editor {

class PageRenderCache : public QObject {
    Q_OBJECT

public:
    static constexpr int tileSize = 512;  // device pixels
    // The preview fits into this many device pixels.
    static constexpr int previewWidth = 240;
    static constexpr int previewHeight = 310;

    // `passwordFor` gives the password that opens a protected file (empty for none).
    explicit PageRenderCache(std::function<std::string(const std::filesystem::path&)> passwordFor, QObject* parent = nullptr);
    ~PageRenderCache() override;

    // A null image when it is not ready yet (then it is on its way).
    QImage preview(const EditorPage& page);
    QImage tile(const EditorPage& page, double deviceScale, int column, int row);
    // Only what is cached, without asking for it.
    QImage cachedTile(const EditorPage& page, double deviceScale, int column, int row) const;
    // Null while the page's text is being read.
    const pdf::PageContent* content(const EditorPage& page);

    // Drops the queued tile requests of other scales (after a zoom they would arrive too late).
    void cancelTilesExcept(double deviceScale);
    // Work still queued or running; for tests and benchmarks.
    int pendingCount() const { return static_cast<int>(m_pending.size()); }
    static double previewScale(const EditorPage& page);

signals:
    void updated();

private:
    struct Entry {
        QImage image;
        std::uint64_t lastUse = 0;
    };
    struct Pending {
        std::shared_ptr<std::atomic_bool> cancelled;
        bool isTile = false;
        long scaleKey = 0;
    };

    pdf::PageSource sourceOf(const EditorPage& page) const;
    void requestPicture(const std::string& key, const EditorPage& page, double scale, pdf::PixelRect area, bool isTile,
                        int priority);
    void arrived(const std::string& key, QImage image, bool isTile);
    void evict(std::map<std::string, Entry>& images, std::int64_t budget);

    std::function<std::string(const std::filesystem::path&)> m_passwordFor;
    std::shared_ptr<std::atomic_bool> m_alive;
    std::map<std::string, Entry> m_previews;
    std::map<std::string, Entry> m_tiles;
    std::map<std::string, std::shared_ptr<const pdf::PageContent>> m_contents;
    std::map<std::string, Pending> m_pending;
    std::uint64_t m_useCounter = 0;
};

}  // namespace quarrix::editor
