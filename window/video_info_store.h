// The facts of the videos the size estimate shows, read in the background and kept for the whole
// run. A file is read again only when its size or modification time changed (its change stamp).
// Reads run a few at a time on the store's own threads, never one thread per file; each result
// is stored on the main thread. When a changed file is read again while an older read of it is
// still running, only the newest read's result is kept, whichever ends last.
#pragma once

#include "convert/media/video/video_info.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

namespace quarrix {

struct VideoFacts {
    enum class State { Loading, Info, Failed };
    State state = State::Loading;
    VideoInfo info;   // when Info
    QString failure;  // when Failed: the error's message
};

using VideoFactsMap = std::map<std::filesystem::path, VideoFacts>;

class VideoInfoStore : public QObject {
    Q_OBJECT
public:
    // Reads the facts of one file; throws what the video engine throws. Called off the main thread.
    using Inspector = std::function<VideoInfo(const std::filesystem::path&)>;
    // Enough to keep a selection of many videos moving without crowding out the window.
    static constexpr int concurrentReads = 3;

    // The program's one store (over the video engine), made on first use and kept for the run.
    static VideoInfoStore& shared();

    explicit VideoInfoStore(Inspector inspector, int concurrentReads = VideoInfoStore::concurrentReads,
                            QObject* parent = nullptr);
    // Waits for the reads that run; their results are dropped.
    ~VideoInfoStore() override;

    // On the main thread: starts a read of every file whose change stamp differs from the one
    // taken at its last load, and marks it loading. An unchanged file is left as it is, also
    // after a failed read.
    void load(const std::vector<std::filesystem::path>& files);

    const VideoFactsMap& entries() const { return m_entries; }
    // The file's entry, or null when it was never loaded.
    const VideoFacts* entry(const std::filesystem::path& file) const;
    // Reads started so far, for tests.
    int readsStarted() const { return int(m_started); }
    // Waits until no read runs (tests and benchmarks).
    void waitForReads() { m_pool.waitForDone(); }

    // "<size in bytes>-<modification time in seconds since 1970, shortest form>"; "0-0" for a file
    // whose facts cannot be had.
    static QString changeStamp(const std::filesystem::path& file);

signals:
    void entriesChanged();

private:
    void store(const std::filesystem::path& file, quint64 read, VideoFacts facts);

    Inspector m_inspector;
    VideoFactsMap m_entries;
    std::map<std::filesystem::path, QString> m_stamps;
    std::map<std::filesystem::path, quint64> m_newestRead;  // per file: the read whose result counts
    quint64 m_started = 0;
    QThreadPool m_pool;
};

}  // namespace quarrix
