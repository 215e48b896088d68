/*
 * Draws page pictures and reads page text on background threads, keeping the results for the main
 * thread. A lookup that misses queues a job and returns nothing; when the job is done its result
 * is posted to the main thread, stored, and announced with updated(), after which asking again
 * finds it. The maps are touched only on the calling side and in those posted steps, so they need
 * no lock. Shared flags let a job outlive its request, or the cache itself, without delivering.
 */
#include "editor/window/page_render_cache.h"

#include "editor/window/page_geometry.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarrix::editor {

namespace {

// Limits in bytes, 192 MiB for tiles and 64 MiB for previews, counted separately so that tiles
// cannot push out previews.
constexpr std::int64_t tileBudget = 192LL << 20;
constexpr std::int64_t previewBudget = 64LL << 20;

// The render threads, shared by every editor window. Each keeps its own rasterizer (and with it
// its own MuPDF context and open documents) for as long as the program runs.
QThreadPool& renderPool() {
    static QThreadPool* const pool = [] {
        auto* created = new QThreadPool(QCoreApplication::instance());
        // Half the ideal thread count, held to 2 or 3: 4 gives 2, 8 gives 3. Without expiry, idle
        // threads keep their rasterizers and open documents.
        created->setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 2, 3));
        created->setExpiryTimeout(-1);
        return created;
    }();
    return *pool;
}

pdf::PageRasterizer& threadRasterizer() {
    thread_local pdf::PageRasterizer rasterizer;
    return rasterizer;
}

// Whole thousandths, so scales differing only by rounding noise share a key: 1.5 becomes 1500.
long scaleKeyOf(double scale) { return std::lround(scale * 1000); }

std::string pageKey(const EditorPage& page) {
    return page.source->file().string() + "|" + std::to_string(page.sourceIndex);
}

// Everything that changes the pixels must be in the key. Text is stored under pageKey alone, as
// turning or zooming does not alter it.
std::string pictureKey(const EditorPage& page, long scaleKey, int column, int row) {
    return pageKey(page) + "|" + std::to_string(page.rotation) + "|" + std::to_string(scaleKey) + "|" +
           std::to_string(column) + "|" + std::to_string(row);
}

QImage imageOf(const pdf::RasterTile& tile) {
    QImage image(tile.width, tile.height, QImage::Format_RGB888);
    // Copied row by row because QImage pads its lines to four bytes: 5 pixels are 15 bytes of
    // samples but a 16-byte line.
    for (int row = 0; row < tile.height; ++row)
        std::copy_n(tile.samples.data() + static_cast<size_t>(row) * tile.width * 3, static_cast<size_t>(tile.width) * 3,
                    image.scanLine(row));
    return image;
}

// What a page that cannot be drawn shows: plain white.
QImage blank() {
    QImage image(1, 1, QImage::Format_RGB888);
    image.fill(Qt::white);
    return image;
}

template <typename Action>
void onMainThread(Action action) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action), Qt::QueuedConnection);
}

}  // namespace

PageRenderCache::PageRenderCache(std::function<std::string(const std::filesystem::path&)> passwordFor, QObject* parent)
    : QObject(parent), m_passwordFor(std::move(passwordFor)), m_alive(std::make_shared<std::atomic_bool>(true)) {}

// Jobs may still be running or have results queued. They hold their own references to these flags,
// so they can check them after the cache is gone and before touching `this`.
PageRenderCache::~PageRenderCache() {
    *m_alive = false;
    for (auto& [key, pending] : m_pending) *pending.cancelled = true;
}

// Runs on the requesting thread, so the render threads get the password by value and never call
// m_passwordFor.
pdf::PageSource PageRenderCache::sourceOf(const EditorPage& page) const {
    const auto& file = page.source->file();
    return {file, m_passwordFor ? m_passwordFor(file) : std::string(), page.sourceIndex};
}

double PageRenderCache::previewScale(const EditorPage& page) {
    const QSizeF size = turnedSize(page);
    if (size.width() <= 0 || size.height() <= 0) return 1;
    // The smaller ratio makes the whole turned page fit the preview box in both directions.
    return std::min(previewWidth / size.width(), previewHeight / size.height());
}

QImage PageRenderCache::preview(const EditorPage& page) {
    const double scale = previewScale(page);
    // Column and row -1 mark a whole-page picture, which no tile key can match.
    const std::string key = pictureKey(page, scaleKeyOf(scale), -1, -1);
    if (const auto found = m_previews.find(key); found != m_previews.end()) {
        found->second.lastUse = ++m_useCounter;
        return found->second.image;
    }
    const QSizeF size = turnedSize(page) * scale;
    requestPicture(key, page, scale, {0, 0, std::max(1, int(std::ceil(size.width()))), std::max(1, int(std::ceil(size.height())))},
                   false, 1);
    return {};
}

// Only looks: a miss queues nothing, and a hit does not count as a use for eviction.
QImage PageRenderCache::cachedTile(const EditorPage& page, double deviceScale, int column, int row) const {
    const auto found = m_tiles.find(pictureKey(page, scaleKeyOf(deviceScale), column, row));
    return found == m_tiles.end() ? QImage() : found->second.image;
}

QImage PageRenderCache::tile(const EditorPage& page, double deviceScale, int column, int row) {
    const std::string key = pictureKey(page, scaleKeyOf(deviceScale), column, row);
    if (const auto found = m_tiles.find(key); found != m_tiles.end()) {
        found->second.lastUse = ++m_useCounter;
        return found->second.image;
    }
    const QSizeF size = turnedSize(page) * deviceScale;
    const int x = column * tileSize;
    const int y = row * tileSize;
    // Tiles at the right and bottom edges are cut to the page. If tileSize were 512, a page 1000
    // pixels wide would give column 1 a width of 488 and column 2 nothing to draw.
    const int width = std::min(tileSize, int(std::ceil(size.width())) - x);
    const int height = std::min(tileSize, int(std::ceil(size.height())) - y);
    if (width <= 0 || height <= 0) return {};
    requestPicture(key, page, deviceScale, {x, y, width, height}, true, 2);
    return {};
}

void PageRenderCache::requestPicture(const std::string& key, const EditorPage& page, double scale, pdf::PixelRect area,
                                     bool isTile, int priority) {
    // A repaint may ask for the same picture many times before it arrives; one job serves them
    // all.
    if (m_pending.count(key)) return;
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_pending[key] = {cancelled, isTile, scaleKeyOf(scale)};
    const pdf::PageSource source = sourceOf(page);
    const int rotation = page.rotation;
    renderPool().start(
        [this, alive = m_alive, cancelled, key, source, rotation, scale, area, isTile] {
            // Catches jobs cancelled while still in the queue. One already drawing runs to its end
            // and is dropped on the main thread.
            if (*cancelled) return;
            QImage image;
            try {
                image = imageOf(threadRasterizer().render(source, rotation, scale, area));
            } catch (const std::exception&) {
                // The white picture is cached like a real one, so a failing page is not drawn
                // again at each repaint.
                image = blank();
            }
            onMainThread([this, alive, cancelled, key, image = std::move(image), isTile]() mutable {
                if (!*alive || *cancelled) return;
                arrived(key, std::move(image), isTile);
            });
        },
        priority);
}

void PageRenderCache::arrived(const std::string& key, QImage image, bool isTile) {
    m_pending.erase(key);
    auto& images = isTile ? m_tiles : m_previews;
    // The new picture takes the highest use number, so eviction comes to it last.
    images[key] = {std::move(image), ++m_useCounter};
    evict(images, isTile ? tileBudget : previewBudget);
    emit updated();
}

void PageRenderCache::evict(std::map<std::string, Entry>& images, std::int64_t budget) {
    std::int64_t bytes = 0;
    for (const auto& [key, entry] : images) bytes += entry.image.sizeInBytes();
    if (bytes <= budget) return;
    std::vector<std::pair<std::uint64_t, std::string>> byAge;
    for (const auto& [key, entry] : images) byAge.emplace_back(entry.lastUse, key);
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [use, key] : byAge) {
        // Goes down to three quarters of the budget, 144 of 192 MiB for tiles, so the next arrival
        // does not set off another sort.
        if (bytes <= budget * 3 / 4) break;
        const auto found = images.find(key);
        bytes -= found->second.image.sizeInBytes();
        images.erase(found);
    }
}

// Null means the text is not here yet. A page that failed to read gives empty content instead, so
// it is not requested again.
const pdf::PageContent* PageRenderCache::content(const EditorPage& page) {
    const std::string key = pageKey(page);
    if (const auto found = m_contents.find(key); found != m_contents.end()) return found->second.get();
    const std::string pendingKey = "text|" + key;
    if (m_pending.count(pendingKey)) return nullptr;
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    // Not marked as a tile, so a change of zoom leaves it running. Its priority of 3 puts it ahead
    // of waiting tiles (2) and previews (1).
    m_pending[pendingKey] = {cancelled, false, 0};
    const pdf::PageSource source = sourceOf(page);
    renderPool().start(
        [this, alive = m_alive, cancelled, key, pendingKey, source] {
            if (*cancelled) return;
            auto content = std::make_shared<pdf::PageContent>();
            try {
                *content = threadRasterizer().content(source);
            } catch (const std::exception&) {
                // A page whose text cannot be read offers nothing to select.
            }
            onMainThread([this, alive, cancelled, key, pendingKey, content] {
                if (!*alive || *cancelled) return;
                m_pending.erase(pendingKey);
                m_contents[key] = content;
                emit updated();
            });
        },
        3);
    return nullptr;
}

// Drops tile requests for other scales. Erasing the key lets the same tile be asked for again, and
// the old job's own flag keeps it from delivering into the newer request.
void PageRenderCache::cancelTilesExcept(double deviceScale) {
    const long keep = scaleKeyOf(deviceScale);
    for (auto entry = m_pending.begin(); entry != m_pending.end();) {
        if (entry->second.isTile && entry->second.scaleKey != keep) {
            *entry->second.cancelled = true;
            entry = m_pending.erase(entry);
        } else {
            ++entry;
        }
    }
}

}  // namespace quarrix::editor
