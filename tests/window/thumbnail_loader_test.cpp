/*
 * Exercises a loader that makes previews on other threads, answers through callbacks and keeps
 * results in a bounded cache, plus a view that shows one file's preview at a time. Each test hands
 * the loader its own maker function, which counts calls, fails, or blocks until released. Answers
 * to uncached requests are awaited by pumping events, so a test checks its counters only after
 * pumpUntil has seen them arrive.
 */
#include "window/thumbnail_loader.h"

#include "support/qt_application.h"
#include "window/file_thumbnail.h"

#include <QColor>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace quarrix {
namespace {

using testing::pumpUntil;

QImage swatch(Qt::GlobalColor color) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The cache key is the path, a hash sign and the pixel size, so one file asked for at 60 and at 72
// is made twice and kept twice.
TEST(ThumbnailLoader, CachesPerSizeAndAnswersCachedKeysAtOnce) {
    // Atomic because the maker runs off the test's thread. The answer counter is a plain int,
    // which relies on callbacks arriving while this thread pumps events.
    std::atomic<int> made = 0;
    ThumbnailLoader loader([&](const std::filesystem::path&, int) {
        ++made;
        return swatch(Qt::red);
    });
    QObject context;
    int answers = 0;
    for (int pixels : {60, 72}) loader.load("/in/a.jpg", pixels, &context, [&](const QImage&) { ++answers; });
    ASSERT_TRUE(pumpUntil([&] { return answers == 2; }));
    EXPECT_TRUE(loader.isCached(QStringLiteral("/in/a.jpg#60")));
    EXPECT_TRUE(loader.isCached(QStringLiteral("/in/a.jpg#72")));

    bool answered = false;
    loader.load("/in/a.jpg", 72, &context, [&](const QImage& image) { answered = !image.isNull(); });
    EXPECT_TRUE(answered);  // before load returned
    EXPECT_EQ(made, 2);
}

TEST(ThumbnailLoader, TheCacheKeepsTheNewestPreviewsWithinItsBound) {
    ThumbnailLoader loader([](const std::filesystem::path&, int) {
        QImage image(256, 256, QImage::Format_RGB32);  // 256 KiB each
        image.fill(Qt::blue);
        return image;
    });
    QObject context;
    int answers = 0;
    // Each image takes 256 × 256 × 4 bytes, which is 256 KiB, so this asks for 20 more than the
    // bound can hold and forces evictions.
    const int count = ThumbnailLoader::cacheKiB / 256 + 20;
    for (int index = 0; index < count; ++index)
        loader.load("/in/" + std::to_string(index) + ".jpg", 256, &context, [&](const QImage&) { ++answers; });
    ASSERT_TRUE(pumpUntil([&] { return answers == count; }));
    EXPECT_LE(loader.cachedKiB(), ThumbnailLoader::cacheKiB);
    EXPECT_GE(loader.cachedKiB(), ThumbnailLoader::cacheKiB / 2) << "the bound is for many previews, not a few";
    int kept = 0;
    for (int index = 0; index < count; ++index)
        kept += loader.isCached(ThumbnailLoader::key("/in/" + std::to_string(index) + ".jpg", 256)) ? 1 : 0;
    EXPECT_LE(kept, ThumbnailLoader::cacheKiB / 256) << "some previews gave way";
    EXPECT_TRUE(loader.isCached(ThumbnailLoader::key("/in/" + std::to_string(count - 1) + ".jpg", 256)));
}

TEST(ThumbnailLoader, FailuresAreNotRememberedSoTheNextRequestTriesAgain) {
    std::atomic<int> made = 0;
    ThumbnailLoader loader([&](const std::filesystem::path&, int) {
        ++made;
        return QImage();
    });
    QObject context;
    int answers = 0;
    for (int round = 0; round < 2; ++round) {
        loader.load("/in/broken.pdf", 60, &context, [&](const QImage& image) {
            EXPECT_TRUE(image.isNull());
            ++answers;
        });
        // The first answer must be in before the second request goes out. The final count of 2
        // then shows that the null image was not served from the cache.
        ASSERT_TRUE(pumpUntil([&] { return answers == round + 1; }));
    }
    EXPECT_EQ(made, 2);
}

// Previews that wait until the test opens the gate, counting how many wait at once.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    int waiting = 0;
    int most = 0;
    bool isOpen = false;

    // Counts the caller before blocking. The wait releases the lock, so other makers can enter and
    // be counted while this one is held.
    void pass() {
        std::unique_lock guard(lock);
        most = std::max(most, ++waiting);
        changed.wait(guard, [&] { return isOpen; });
        --waiting;
    }
    // The flag is set under the lock so that a maker between its check and its sleep cannot miss
    // the wake-up. The gate stays open, and later makers pass straight through.
    void open() {
        {
            std::lock_guard guard(lock);
            isOpen = true;
        }
        changed.notify_all();
    }
    int waitingNow() {
        std::lock_guard guard(lock);
        return waiting;
    }
};

TEST(ThumbnailLoader, MakesAtMostThreeAtOnce) {
    Gate gate;
    ThumbnailLoader loader([&](const std::filesystem::path&, int) {
        gate.pass();
        return swatch(Qt::blue);
    });
    // Gone before the loader, which waits for its previews: a failed check still opens the gate.
    const auto openOnExit = qScopeGuard([&] { gate.open(); });
    QObject context;
    int answers = 0;
    for (int index = 0; index < 12; ++index)
        loader.load("/in/" + std::to_string(index) + ".jpg", 72, &context, [&](const QImage&) { ++answers; });
    ASSERT_TRUE(pumpUntil([&] { return gate.waitingNow() == 3; }));
    // Three waiting makers could still be followed by a fourth, so events run a while longer
    // before the count is checked again.
    testing::settle();
    EXPECT_EQ(gate.waitingNow(), 3) << "no fourth starts while three are busy";
    gate.open();
    ASSERT_TRUE(pumpUntil([&] { return answers == 12; }));
    EXPECT_EQ(gate.most, 3);
}

TEST(FileThumbnail, APreviewArrivingAfterTheViewMovedOnIsDropped) {
    // The first file's preview is held back until the second one's has been shown.
    std::mutex lock;
    // Declared before the loader and so destroyed after it, because the maker holds this, the
    // mutex and the flag by reference.
    std::condition_variable changed;
    bool releaseFirst = false;
    ThumbnailLoader loader([&](const std::filesystem::path& file, int) {
        if (file == "/in/first.jpg") {
            std::unique_lock guard(lock);
            changed.wait(guard, [&] { return releaseFirst; });
            return swatch(Qt::red);
        }
        return swatch(Qt::green);
    });
    FileThumbnail view(30, &loader);
    view.setFile("/in/first.jpg");
    view.setFile("/in/second.jpg");
    // The first maker is still blocked here, so the preview that ends this wait can only be the
    // second file's.
    ASSERT_TRUE(pumpUntil([&] { return !view.preview().isNull(); }));
    {
        std::lock_guard guard(lock);
        releaseFirst = true;
    }
    changed.notify_all();
    // The view was built with 30, while the key looked up here has 60, twice that.
    ASSERT_TRUE(pumpUntil([&] { return loader.isCached(ThumbnailLoader::key("/in/first.jpg", 60)); }));
    // A cached image does not prove its answer was delivered. Running events a little longer gives
    // a late red preview its chance to replace the green one.
    testing::settle();
    EXPECT_EQ(view.preview().pixelColor(0, 0), QColor(Qt::green));
}

}  // namespace
}  // namespace quarrix
