// Round previews of files, made off the main thread at most three at a time and kept in a cache
// of bounded size (the least recently asked go first), so that a long session of many files does
// not keep every preview it ever showed. A request names the file and the pixel size of the longest side; the answer comes
// once: at once when the cache has it, else later on the main thread (with no image when the file
// has no preview or could not be read; failures are not remembered, so a later request tries
// again).
#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <filesystem>
#include <functional>

namespace quarrix {

class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const QImage& preview)>;  // a null image: no preview
    using Maker = std::function<QImage(const std::filesystem::path& file, int pixelSize)>;

    static constexpr int concurrentLoads = 3;
    // What the kept previews may weigh together, in KiB of pixels: a few hundred rows' worth.
    static constexpr int cacheKiB = 24 * 1024;

    // maker defaults to makePreview; tests hand in their own.
    explicit ThumbnailLoader(Maker maker = {}, QObject* parent = nullptr);
    ~ThumbnailLoader() override;
    static ThumbnailLoader& shared();

    // `context` guards the completion: when it is gone by the time the preview is ready, the
    // completion is not called.
    void load(const std::filesystem::path& file, int pixelSize, QObject* context, Completion completion);

    static QString key(const std::filesystem::path& file, int pixelSize);
    bool isCached(const QString& key) const { return m_cache.contains(key); }
    // The pixels kept now, in KiB.
    int cachedKiB() const { return static_cast<int>(m_cache.totalCost()); }
    void waitForIdle() { m_pool.waitForDone(); }

private:
    Maker m_maker;
    QCache<QString, QImage> m_cache;
    QThreadPool m_pool;
};

// The preview of a file by its kind: images upright, GIFs as stored, a PDF's first page, an SVG
// rendered at the size asked for, a video's frame at 0.5 s; nothing for other kinds or on any
// failure. Decodes straight to about pixelSize on the longest side. Any thread.
QImage makePreview(const std::filesystem::path& file, int pixelSize);

}  // namespace quarrix
