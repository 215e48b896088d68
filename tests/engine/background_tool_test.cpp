// Remove Background end to end through the real binary, on generated pictures.
#include "convert/documents/image/image_ops.h"
#include "platform/vision/foreground_mask.h"
#include "platform/vision/model_location.h"
#include "support/synthetic_subject.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>


namespace quarrix {

using testing::TempFolder;
using testing::CliRun;
using testing::contains;
using testing::runCli;
using testing::shellQuoted;

namespace {

std::filesystem::path writePng(const std::filesystem::path& file, const testing::RgbPicture& picture) {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(picture.pixels.size() / 3 * 4);
    for (std::size_t i = 0; i < picture.pixels.size(); i += 3)
        rgba.insert(rgba.end(), {picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2], 255});
    ImageOps::write(image::Bitmap::fromRgba(picture.width, picture.height, rgba), file, ImageFormat::Png,
                    std::nullopt, nullptr);
    return file;
}

struct Decoded {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* at(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

Decoded decode(const std::filesystem::path& file) {
    const auto loaded = ImageOps::load(file);
    return {loaded.image.width(), loaded.image.height(), loaded.image.hasAlpha(), loaded.image.rgba()};
}

#define SKIP_WITHOUT_MODEL()                                                                              \
    if (!vision::findModel(vision::foregroundModelFileName))                                              \
    GTEST_SKIP() << vision::foregroundModelFileName                                                       \
                 << " is not installed; run scripts/install-data/background-model.sh to test with it"

}  // namespace

TEST(BackgroundTool, CutsTheDiscOutOntoTransparencyAsPng) {
    SKIP_WITHOUT_MODEL();
    TempFolder temp;
    writePng(temp / "disc.jpg.png", testing::discOnNoisyBackground(320, 240));
    const CliRun run = runCli({"remove-bg", (temp / "disc.jpg.png").string()});
    ASSERT_EQ(run.status, 0) << run.out;

    const auto output = temp / "disc.jpg-nobg.png";
    ASSERT_TRUE(std::filesystem::exists(output)) << run.out;
    const auto result = decode(output);
    EXPECT_EQ(result.width, 320);
    EXPECT_EQ(result.height, 240);
    ASSERT_TRUE(result.hasAlpha);
    for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {0, 239}, {319, 239}}) {
        SCOPED_TRACE(::testing::Message() << "corner " << x << "," << y);
        EXPECT_LT(result.at(x, y)[3], 13);
    }
    EXPECT_GT(result.at(160, 120)[3], 242);
    // The subject keeps its own colour (a dark orange), not a fill.
    EXPECT_GT(result.at(160, 120)[0], 150);
    EXPECT_LT(result.at(160, 120)[2], 100);
}

// One run, two files: the second file's failure does not stop the first, and the crop and the
// fill apply together.
TEST(BackgroundTool, CropOntoWhiteAndAPlainWallFails) {
    SKIP_WITHOUT_MODEL();
    TempFolder temp;
    temp.folder("in");
    writePng(temp / "in/disc.png", testing::discOnNoisyBackground(400, 300));
    writePng(temp / "in/wall.png", testing::plainWall(200, 150));
    const CliRun run = runCli({"remove-bg", "--crop", "--bg", "white", (temp / "in").string()});
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_TRUE(contains(run.out, "✗ wall.png: No subject found to cut out.\n")) << run.out;
    EXPECT_EQ(temp.entries("in"), (std::vector<std::string>{"disc-nobg.png", "disc.png", "wall.png"}));

    const auto result = decode(temp / "in/disc-nobg.png");
    const auto disc = testing::discOf(400, 300);  // radius 75: a 150-pixel box
    EXPECT_NEAR(result.width, 2 * disc.radius, 8);
    EXPECT_NEAR(result.height, 2 * disc.radius, 8);
    // Flattened on white: opaque everywhere, white in the crop's corners outside the disc.
    const auto* corner = result.at(0, 0);
    EXPECT_EQ(corner[3], 255);
    EXPECT_GT(corner[0], 240);
    EXPECT_GT(corner[1], 240);
    EXPECT_GT(corner[2], 240);
    EXPECT_EQ(result.at(result.width / 2, result.height / 2)[3], 255);
}

TEST(BackgroundTool, WithoutTheModelTheMessageNamesTheSetUpCommand) {
    TempFolder temp;
    writePng(temp / "disc.png", testing::discOnNoisyBackground(40, 30));
    temp.folder("no-models");
    const CliRun run = runCli({"remove-bg", (temp / "disc.png").string()},
                              std::string(vision::modelFolderVariable) + "=" + shellQuoted((temp / "no-models").string()));
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_TRUE(contains(run.out, "✗ disc.png: Background removal needs its segmentation model")) << run.out;
    EXPECT_TRUE(contains(run.out, "scripts/install-data/background-model.sh")) << run.out;
    EXPECT_FALSE(std::filesystem::exists(temp / "disc-nobg.png"));
}

}  // namespace quarrix
