/*
 * Makes previews on a small thread pool and hands them back on the loader's own thread. A request
 * is answered from the cache at once or becomes a job; the job's result is posted back to the
 * loader, which stores it and then runs the completion. The cache has no lock, so load must be
 * called on the loader's thread.
 */
#include "window/thumbnail_loader.h"

#include "app/desktop_libraries.h"

#include <QPointer>

#include <algorithm>

namespace quarrix {

ThumbnailLoader::ThumbnailLoader(Maker maker, QObject* parent)
    : QObject(parent), m_maker(maker ? std::move(maker) : Maker([](const std::filesystem::path& file, int pixelSize) { return desktopLibraries().preview(file, pixelSize); })) {
    m_pool.setMaxThreadCount(concurrentLoads);
    m_cache.setMaxCost(cacheKiB);
}

ThumbnailLoader::~ThumbnailLoader() {
    // Queued jobs are dropped before the wait, so only those already running delay the
    // destruction.
    m_pool.clear();
    m_pool.waitForDone();
}

ThumbnailLoader& ThumbnailLoader::shared() {
    static auto* loader = new ThumbnailLoader;
    return *loader;
}

QString ThumbnailLoader::key(const std::filesystem::path& file, int pixelSize) {
    return QString::fromStdString(file.string()) + QLatin1Char('#') + QString::number(pixelSize);
}

void ThumbnailLoader::load(const std::filesystem::path& file, int pixelSize, QObject* context, Completion completion) {
    const QString cacheKey = key(file, pixelSize);
    if (const QImage* cached = m_cache.object(cacheKey)) {
        completion(*cached);
        return;
    }
    QPointer<ThumbnailLoader> self(this);
    QPointer<QObject> guard(context);
    m_pool.start([self, guard, file, pixelSize, cacheKey, maker = m_maker, completion = std::move(completion)] {
        QImage preview = maker(file, pixelSize);
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, guard, cacheKey, preview = std::move(preview), completion] {
                // A preview smaller than 1 KiB still costs 1, so that it counts towards the
                // cache's limit.
                if (!preview.isNull())
                    self->m_cache.insert(cacheKey, new QImage(preview),
                                         std::max<qsizetype>(1, preview.sizeInBytes() / 1024));
                if (guard) completion(preview);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace quarrix
