// The notification picture: its size and colours for each status (probed at the ring, the badge
// and the preview), the preview upright and small, which output is previewed, and where files go.
#include "app/notification_art.h"

#include "support/qt_application.h"
#include "support/scoped_environment.h"
#include "support/shell.h"
#include "support/temp_folder.h"

#include <QImage>
#include <QUuid>

#include <gtest/gtest.h>

namespace quarrix {

namespace {

namespace fs = std::filesystem;
using NotificationArt::Status;

// The top of the ring, in pixels: the ring's radius is 105 points around the centre.
const QPoint ringTop(300, 90);
// Three o'clock on the ring: 105 points are 210 pixels here, so 300 + 210 = 510. A clockwise arc
// from the top gets here at a quarter of the progress.
const QPoint ringRight(510, 300);
// Works out to (512, 88), which is 88 pixels from both the top and the right edge.
const QPoint badgeCentre(600 - 32 - 56, 32 + 56);

// Each channel must be within the tolerance by itself, so one channel that is far off can't be
// evened out by the others. Alpha is not compared.
bool near(QColor actual, QColor expected, int tolerance = 40) {
    return std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

std::string describe(QColor colour) {
    return std::to_string(colour.red()) + "," + std::to_string(colour.green()) + "," + std::to_string(colour.blue());
}

// A landscape JPEG, red on the left and blue on the right, stored with the orientation "turn 90°
// clockwise to show": shown upright it is a portrait picture, red on top.
fs::path rotatedPhoto(const testing::TempFolder& folder) {
    QImage image(80, 40, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // Paints columns 0 to 39 red and leaves 40 to 79 blue.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) image.setPixelColor(x, y, Qt::red);
    const fs::path file = folder / "photo.jpg";
    image.save(QString::fromStdString(file.string()), "JPG", 95);
    // The "#" makes exiftool take 6 as the raw tag value. Only the tag changes, not the pixels, so
    // a reader that ignores it would see an 80 by 40 picture with red on the left.
    testing::commandOutput("exiftool -q -overwrite_original -Orientation#=6 " + testing::quoted(file));
    return file;
}

}  // namespace

TEST(NotificationArt, DrawsTheRingAndBadgeInEachStatusColour) {
    testing::ensureApplication();
    // Problem and Paused share the orange, so the colour checks can't tell those two apart.
    const QColor green = QColor::fromRgbF(0.16f, 0.7f, 0.4f), orange = QColor::fromRgbF(0.98f, 0.55f, 0.2f);
    const struct {
        Status status;
        QColor ring;
    } cases[] = {{Status::Done, green}, {Status::Problem, orange}, {Status::Paused, orange},
                 {Status::Stopped, QColor::fromRgbF(0.56f, 0.56f, 0.58f)}};
    for (const auto& c : cases) {
        const QImage card = NotificationArt::render(Tool::Rotate, c.status, 0.5);
        // Stops here on a wrong size, since the fixed pixel positions below hold only for a 600 by
        // 600 card.
        ASSERT_EQ(card.size(), QSize(600, 600));
        EXPECT_TRUE(near(card.pixelColor(ringTop), c.ring)) << describe(card.pixelColor(ringTop));
        // Probes (512, 128), 40 pixels below the badge's centre, with a wider tolerance than the
        // ring gets.
        EXPECT_TRUE(near(card.pixelColor(badgeCentre.x(), badgeCentre.y() + 40), c.ring, 60))
            << "badge " << describe(card.pixelColor(badgeCentre.x(), badgeCentre.y() + 40));
        EXPECT_EQ(card.pixelColor(2, 2).alpha(), 0) << "the corners are cut round";
    }
    // Finished statuses draw the whole ring; a running job at 0 % only a short arc from the top.
    EXPECT_TRUE(near(NotificationArt::render(Tool::Rotate, Status::Done, 0).pixelColor(ringRight), green));
    const QImage starting = NotificationArt::render(Tool::Rotate, Status::Running, 0);
    // The running colour isn't pinned down: these checks only tell a drawn arc from the near-white
    // ring beneath it.
    EXPECT_FALSE(near(starting.pixelColor(ringTop), QColor(Qt::white), 30)) << "the arc starts at the top";
    EXPECT_TRUE(near(starting.pixelColor(ringRight), QColor(Qt::white), 40)) << describe(starting.pixelColor(ringRight));
    // The right side is a quarter of the way round, so an arc at 0.5 has covered it while the one
    // at 0 has not.
    const QImage half = NotificationArt::render(Tool::Rotate, Status::Running, 0.5);
    EXPECT_FALSE(near(half.pixelColor(ringRight), QColor(Qt::white), 30)) << "half way passes the right side";
}

TEST(NotificationArt, PreviewIsUprightSmallAndReplacesTheRing) {
    testing::ensureApplication();
    testing::TempFolder folder;
    const fs::path photo = rotatedPhoto(folder);
    const QImage thumbnail = NotificationArt::thumbnail(photo);
    ASSERT_FALSE(thumbnail.isNull());
    // The stored 80 by 40 comes out as 40 by 80: the sides are swapped, and a small picture isn't
    // enlarged.
    EXPECT_EQ(thumbnail.size(), QSize(40, 80)) << "turned upright";
    EXPECT_TRUE(near(thumbnail.pixelColor(20, 5), Qt::red)) << describe(thumbnail.pixelColor(20, 5));
    EXPECT_TRUE(near(thumbnail.pixelColor(20, 75), Qt::blue));
    // A file that can't be decoded gives a null image.
    EXPECT_TRUE(NotificationArt::thumbnail(folder.file("broken.png", "not a picture")).isNull());

    // The longer side is brought down to 480 and the shape is kept: 2000 × 0.24 = 480 and 1000 ×
    // 0.24 = 240.
    QImage large(2000, 1000, QImage::Format_RGB32);
    large.fill(Qt::green);
    large.save(QString::fromStdString((folder / "large.png").string()));
    EXPECT_EQ(NotificationArt::thumbnail(folder / "large.png").size(), QSize(480, 240));

    // The two probes below are 360 pixels apart, while the thumbnail is only 80 high, so the card
    // has to enlarge it. Red above blue shows that it stays upright.
    const QImage card = NotificationArt::render(Tool::Rotate, Status::Done, 1, thumbnail);
    EXPECT_TRUE(near(card.pixelColor(300, 120), Qt::red)) << describe(card.pixelColor(300, 120));
    EXPECT_TRUE(near(card.pixelColor(300, 480), Qt::blue)) << describe(card.pixelColor(300, 480));
}

TEST(NotificationArt, PreviewsTheFirstImageAmongTheFirstTwentyOutputs) {
    testing::TempFolder folder;
    // None of these hold a real picture, so the choice can't depend on decoding them. The GIF
    // comes before the PNG below and is still passed over.
    const fs::path pdf = folder.file("a.pdf", "%PDF"), png = folder.file("b.png", "png"), gif = folder.file("c.gif");
    EXPECT_EQ(NotificationArt::previewCandidate({pdf, gif, png}), png);
    std::vector<fs::path> many;
    // These paths are never created, so a listed output counts by its name even when nothing is on
    // the disk.
    for (int index = 0; index < 25; ++index) many.push_back(folder / ("page" + std::to_string(index) + ".png"));
    EXPECT_EQ(NotificationArt::previewCandidate(many), many[0]);
    // Twenty PDFs put the PNG in twenty-first place. The limit counts the outputs looked at, not
    // the images found, so there is no preview.
    std::vector<fs::path> late(20, pdf);
    late.push_back(png);
    EXPECT_FALSE(NotificationArt::previewCandidate(late));
    // A folder of pages is searched one level deep, not further.
    folder.file("pages/deeper/x.png");
    // The deeper x.png is there as well, and must not be chosen instead of this page.
    const fs::path page = folder.file("pages/page-1.jpg");
    EXPECT_EQ(NotificationArt::previewCandidate({pdf, folder / "pages"}), page);
    folder.file("only-deep/inner/x.png");
    // The only image is two levels down, so the result is empty.
    EXPECT_FALSE(NotificationArt::previewCandidate({folder / "only-deep"}));
}

TEST(NotificationArt, WritesAnUpperCaseUuidPngIntoThePrivateFolder) {
    testing::ensureApplication();
    testing::TempFolder runtime;
    // Has to be set before file() is called, because the expected folder lies below it.
    testing::ScopedEnvironment folder("XDG_RUNTIME_DIR", runtime.path().string());
    const auto file = NotificationArt::file(Tool::Compress, Status::Running, 0.456);
    ASSERT_TRUE(file);
    const fs::path path = file->toStdString();
    EXPECT_EQ(path.parent_path(), runtime / "quarrix" / "notifications");
    const QString name = QString::fromStdString(path.stem().string());
    // fromString gives a null UUID for text it can't parse, so this proves the name is well
    // formed; the next check covers the upper case.
    EXPECT_FALSE(QUuid::fromString(name).isNull());
    EXPECT_EQ(name, name.toUpper());
    EXPECT_EQ(path.extension(), ".png");
    // Reading the picture back shows that a complete PNG was written, not just a file with the
    // right name.
    EXPECT_EQ(QImage(*file).size(), QSize(600, 600));
}

}  // namespace quarrix
