/*
 * Reads videos on a thread pool of its own and keeps the latest facts for each path. load() starts
 * a read only where the file's stamp has changed; the worker calls the inspector and posts the
 * outcome back to the store's thread, where store() accepts or drops it. The maps have no lock, so
 * load() and entry() must be called on that same thread.
 */
#include "window/video_info_store.h"

#include "catalog/video_error.h"
#include "app/desktop_libraries.h"

#include <QMetaObject>

#include <sys/stat.h>

#include <charconv>

namespace quarrix {

namespace {

// Without a precision, to_chars writes the shortest text that reads back as the same double, so
// different times never give the same text.
QString shortest(double value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return QString::fromLatin1(buffer, int(end - buffer));
}

}  // namespace

VideoInfoStore& VideoInfoStore::shared() {
    // Lives until the process ends, like the windows that show it.
    static auto* store = new VideoInfoStore([](const std::filesystem::path& file) { return desktopLibraries().inspectVideo(file); });
    return *store;
}

VideoInfoStore::VideoInfoStore(Inspector inspector, int concurrentReads, QObject* parent)
    : QObject(parent), m_inspector(std::move(inspector)) {
    m_pool.setMaxThreadCount(std::max(1, concurrentReads));
    m_pool.setObjectName(QStringLiteral("VideoInfoStore"));
}

// Waits here, while the members still exist, because running reads use this object.
VideoInfoStore::~VideoInfoStore() { m_pool.waitForDone(); }

QString VideoInfoStore::changeStamp(const std::filesystem::path& file) {
    // Size and modification time in one request.
    struct stat facts {};
    // A file that can't be queried gets a fixed stamp: it is tried once, then again only when its
    // stamp changes.
    if (::stat(file.c_str(), &facts) != 0) return QStringLiteral("0-0");
    const double seconds = double(facts.st_mtim.tv_sec) + double(facts.st_mtim.tv_nsec) / 1e9;
    return QString::number(qint64(facts.st_size)) + QLatin1Char('-') + shortest(seconds);
}

const VideoFacts* VideoInfoStore::entry(const std::filesystem::path& file) const {
    const auto found = m_entries.find(file);
    return found == m_entries.end() ? nullptr : &found->second;
}

void VideoInfoStore::load(const std::vector<std::filesystem::path>& files) {
    bool changed = false;
    for (const auto& file : files) {
        const QString stamp = changeStamp(file);
        const auto known = m_stamps.find(file);
        // The outcome plays no part here, so a failed read is not repeated while the file stays
        // the same.
        if (known != m_stamps.end() && known->second == stamp) continue;
        m_stamps[file] = stamp;
        m_entries[file] = VideoFacts{};
        const quint64 read = ++m_started;
        // The number ties a result to its request: if a file changes during read 1 and load()
        // starts read 2, store() drops the result of read 1.
        m_newestRead[file] = read;
        changed = true;
        // The destructor waits for the pool, so the store outlives every read.
        m_pool.start([this, file, read, inspector = m_inspector] {
            VideoFacts facts;
            try {
                facts.info = inspector(file);
                facts.state = VideoFacts::State::Info;
            } catch (const std::exception& error) {
                facts.state = VideoFacts::State::Failed;
                facts.failure = QString::fromUtf8(error.what());
            } catch (...) {
                facts.state = VideoFacts::State::Failed;
                facts.failure = QString::fromUtf8(VideoError::unreadable().what());
            }
            // Queued, so store() runs from the event loop of the store's thread and not on the
            // worker.
            QMetaObject::invokeMethod(
                this, [this, file, read, facts = std::move(facts)]() mutable { store(file, read, std::move(facts)); },
                Qt::QueuedConnection);
        });
    }
    // One signal covers the whole batch; each result accepted later sends its own.
    if (changed) emit entriesChanged();
}

void VideoInfoStore::store(const std::filesystem::path& file, quint64 read, VideoFacts facts) {
    // An older read that ends after a newer one has nothing to say any more.
    if (m_newestRead[file] != read) return;
    m_entries[file] = std::move(facts);
    emit entriesChanged();
}

}  // namespace quarrix
