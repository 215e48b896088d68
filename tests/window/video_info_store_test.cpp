/*
 * Checks a store that reads video facts in the background, a few files at a time, and remembers
 * them until a file changes. A gated inspector replaces real video reading, so a test decides when
 * each read ends and in which order. Files are told apart by their size, which the inspector
 * reports as the duration. Finished reads reach the store's entries while events are pumped, so
 * tests wait with pumpUntil before checking results.
 */
#include "window/video_info_store.h"

#include "catalog/video_error.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <cstdint>

#include <gtest/gtest.h>

namespace quarrix {
namespace {

namespace fs = std::filesystem;
using testing::pumpUntil;

// Replaces the old content. The stream is a temporary that closes at the end of the statement, so
// the bytes are in the file on return.
void write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// An inspector the test drives: each read reports the file's size as its duration and waits
// until the test lets reads of files of that size through.
class GatedInspector {
public:
    // The size is taken before the wait, so a read held here reports the file as it was when the
    // read began, even if the file is rewritten meanwhile. Waiting releases the lock, which lets
    // several reads be inside at once.
    VideoInfo operator()(const fs::path& file) {
        std::unique_lock lock(m_lock);
        ++m_running;
        m_mostAtOnce = std::max(m_mostAtOnce, m_running);
        const auto size = fs::file_size(file);
        m_changed.wait(lock, [&] { return m_open.contains(size) || m_allOpen; });
        --m_running;
        ++m_reads;
        // An empty file stands for a broken video. The throw comes after the counters are updated,
        // so a failed read no longer counts as running.
        if (size == 0) throw VideoError::noVideo();
        VideoInfo info;
        info.duration = double(size);
        return info;
    }
    void open(std::uintmax_t size) {
        std::lock_guard guard(m_lock);
        m_open.insert(size);
        // Wakes all waiters, since they may be held for different sizes and each must check its
        // own.
        m_changed.notify_all();
    }
    void openAll() {
        std::lock_guard guard(m_lock);
        m_allOpen = true;
        m_changed.notify_all();
    }
    int running() {
        std::lock_guard guard(m_lock);
        return m_running;
    }
    int mostAtOnce() {
        std::lock_guard guard(m_lock);
        return m_mostAtOnce;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::set<std::uintmax_t> m_open;
    bool m_allOpen = false;
    int m_running = 0;
    int m_mostAtOnce = 0;
    int m_reads = 0;
};

// The inspector is shared with the store's callback, so it lives as long as either needs it. It is
// declared first because the store's initializer copies the pointer. The 3 is the number of reads
// allowed at once.
struct StoreFixture {
    std::shared_ptr<GatedInspector> gate = std::make_shared<GatedInspector>();
    VideoInfoStore store{[gate = gate](const fs::path& file) { return (*gate)(file); }, 3};
    // Runs before the members are destroyed, so reads still held, for example after a failed
    // check, can end before the store goes away.
    ~StoreFixture() { gate->openAll(); }
};

TEST(VideoInfoStore, ChangeStampIsSizeAndModificationTime) {
    testing::TempFolder folder;
    const fs::path file = folder.path() / "clip.mp4";
    write(file, "12345");
    fs::last_write_time(file, fs::file_time_type::clock::now());
    // The size comes first in the stamp, so 5 bytes give a text starting with 5 and a dash. A
    // missing file gets zeros for both parts instead of an error.
    const QString stamp = VideoInfoStore::changeStamp(file);
    EXPECT_TRUE(stamp.startsWith("5-")) << stamp.toStdString();
    EXPECT_EQ(VideoInfoStore::changeStamp(file), stamp);
    EXPECT_EQ(VideoInfoStore::changeStamp(folder.path() / "missing.mp4"), "0-0");
}

TEST(VideoInfoStore, ReadsOnlyNewOrChangedFilesAndKeepsFailures) {
    testing::ensureApplication();
    testing::TempFolder folder;
    const fs::path good = folder.path() / "good.mp4";
    const fs::path broken = folder.path() / "broken.mp4";
    write(good, "abc");
    write(broken, "");
    StoreFixture fixture;
    fixture.gate->openAll();
    fixture.store.load({good, broken});
    // The entry exists as soon as load returns. The gate is already open, but a finished read does
    // not show until events are pumped.
    EXPECT_EQ(fixture.store.entry(good)->state, VideoFacts::State::Loading);
    ASSERT_TRUE(pumpUntil([&] {
        return fixture.store.entry(good)->state != VideoFacts::State::Loading &&
               fixture.store.entry(broken)->state != VideoFacts::State::Loading;
    }));
    EXPECT_EQ(fixture.store.entry(good)->info.duration, 3);
    EXPECT_EQ(fixture.store.entry(broken)->state, VideoFacts::State::Failed);
    EXPECT_EQ(fixture.store.entry(broken)->failure.toStdString(), VideoError::noVideo().what());

    // Unchanged files, the failed one too, are not read again.
    fixture.store.load({good, broken});
    // Still the two reads of the first call. Reads are counted when load is called, so there is
    // nothing to wait for.
    EXPECT_EQ(fixture.store.readsStarted(), 2);
    EXPECT_EQ(fixture.store.entry(broken)->state, VideoFacts::State::Failed);

    // A changed file is.
    write(good, "abcdef");
    fixture.store.load({good, broken});
    EXPECT_EQ(fixture.store.readsStarted(), 3);
    ASSERT_TRUE(pumpUntil([&] { return fixture.store.entry(good)->state == VideoFacts::State::Info; }));
    EXPECT_EQ(fixture.store.entry(good)->info.duration, 6);
}

TEST(VideoInfoStore, AnOlderReadEndingLastDoesNotOverwriteTheNewerOne) {
    testing::ensureApplication();
    testing::TempFolder folder;
    const fs::path file = folder.path() / "clip.mp4";
    write(file, "1234");  // the first read sees 4 bytes and is held
    StoreFixture fixture;
    fixture.store.load({file});
    // The inspector counts itself and takes the size under one lock, so seeing 1 here means the
    // first read already holds the size 4. Rewriting the file earlier could let both reads see 7
    // bytes.
    ASSERT_TRUE(pumpUntil([&] { return fixture.gate->running() == 1; }));

    write(file, "1234567");  // changed while the first read runs
    fixture.store.load({file});
    fixture.gate->open(7);  // the second read ends first...
    ASSERT_TRUE(pumpUntil([&] { return fixture.store.entry(file)->state == VideoFacts::State::Info; }));
    EXPECT_EQ(fixture.store.entry(file)->info.duration, 7);
    fixture.gate->open(4);  // ...and the first one after it
    // The held read has to finish, and then events have to run, before its outdated result could
    // reach the entry. Checking sooner would prove nothing.
    fixture.store.waitForReads();
    testing::settle(50);
    EXPECT_EQ(fixture.store.entry(file)->info.duration, 7);
}

TEST(VideoInfoStore, ReadsRunAFewAtATime) {
    testing::ensureApplication();
    testing::TempFolder folder;
    std::vector<fs::path> files;
    // Far more files than may be read at once. All have one byte, so they wait behind the same
    // gate.
    for (int index = 0; index < 40; ++index) {
        files.push_back(folder.path() / ("clip " + std::to_string(index) + ".mp4"));
        write(files.back(), "x");
    }
    StoreFixture fixture;
    fixture.store.load(files);
    ASSERT_TRUE(pumpUntil([&] { return fixture.gate->running() == 3; }));
    // Gives a fourth read time to start, if one were going to.
    testing::settle(50);
    EXPECT_EQ(fixture.gate->running(), 3);
    fixture.gate->openAll();
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& file : files)
            if (fixture.store.entry(file)->state != VideoFacts::State::Info) return false;
        return true;
    }));
    // The highest count ever seen also covers the time after the gate opened, when the remaining
    // 37 reads ran.
    EXPECT_EQ(fixture.gate->mostAtOnce(), 3);
}

}  // namespace
}  // namespace quarrix
