#include "window/thumbnail_loader.h"

#include "support/qt_application.h"
#include "window/file_thumbnail.h"

#include <QColor>

#include <gtest/gtest.h>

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

TEST(ThumbnailLoader, CachesPerSizeAndAnswersCachedKeysAtOnce) {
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
        ASSERT_TRUE(pumpUntil([&] { return answers == round + 1; }));
    }
    EXPECT_EQ(made, 2);
}

TEST(ThumbnailLoader, MakesAtMostThreeAtOnce) {
    std::atomic<int> running = 0;
    std::atomic<int> most = 0;
    ThumbnailLoader loader([&](const std::filesystem::path&, int) {
        const int now = ++running;
        int seen = most;
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --running;
        return swatch(Qt::blue);
    });
    QObject context;
    int answers = 0;
    for (int index = 0; index < 12; ++index)
        loader.load("/in/" + std::to_string(index) + ".jpg", 72, &context, [&](const QImage&) { ++answers; });
    ASSERT_TRUE(pumpUntil([&] { return answers == 12; }));
    EXPECT_EQ(most, 3);
}

TEST(FileThumbnail, APreviewArrivingAfterTheViewMovedOnIsDropped) {
    // The first file's preview is held back until the second one's has been shown.
    std::mutex lock;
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
    ASSERT_TRUE(pumpUntil([&] { return !view.preview().isNull(); }));
    {
        std::lock_guard guard(lock);
        releaseFirst = true;
    }
    changed.notify_all();
    ASSERT_TRUE(pumpUntil([&] { return loader.isCached(ThumbnailLoader::key("/in/first.jpg", 60)); }));
    testing::settle();
    EXPECT_EQ(view.preview().pixelColor(0, 0), QColor(Qt::green));
}

}  // namespace
}  // namespace quarrix
