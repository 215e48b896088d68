/*
 * Runs background removal from picture to cut-out on synthetic images, along with its two error
 * paths. Tests that need the segmentation model skip themselves when it is not installed, while
 * the test for a missing model hides it on purpose and so runs everywhere.
 */
#include "convert/documents/background/remove_background.h"

#include <gtest/gtest.h>

#include "catalog/tool_error.h"
#include "platform/vision/model_location.h"
#include "support/synthetic_subject.h"
#include "support/temp_folder.h"

namespace quarrix::ImageOps {
namespace {

using testing::ScopedEnvironment;
using testing::TempFolder;

// Every pixel gets alpha 255, so transparency in a result can only come from the removal itself.
// The input must hold whole RGB triples, as the loop reads three bytes at a time.
RgbaPixels rgbaOf(const testing::RgbPicture& picture) {
    RgbaPixels rgba{picture.width, picture.height, {}};
    rgba.pixels.reserve(picture.pixels.size() / 3 * 4);
    for (std::size_t i = 0; i < picture.pixels.size(); i += 3)
        rgba.pixels.insert(rgba.pixels.end(), {picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2], 255});
    return rgba;
}

bool hasModel() { return vision::findModel(vision::foregroundModelFileName).has_value(); }

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave the helper and the test would carry on.
#define SKIP_WITHOUT_MODEL()                                                                              \
    if (!hasModel())                                                                                      \
    GTEST_SKIP() << vision::foregroundModelFileName                                                       \
                 << " is not installed; run scripts/install-data/background-model.sh to test with it"

TEST(RemoveBackground, CropIsCloseAroundTheDisc) {
    SKIP_WITHOUT_MODEL();
    const auto picture = testing::discOnNoisyBackground(480, 360);
    const auto disc = testing::discOf(480, 360);  // radius 90: a 180-pixel box at (150, 90)
    const auto result = removeBackground(rgbaOf(picture), SubjectFraming::CropToSubject);

    // With a radius of 90 the side should be 180, and the 8 pixels of tolerance allow for a mask
    // edge that does not follow the disc exactly.
    EXPECT_NEAR(result.width, 2 * disc.radius, 8);
    EXPECT_NEAR(result.height, 2 * disc.radius, 8);
    auto alpha = [&](int x, int y) { return result.pixels[(static_cast<std::size_t>(y) * result.width + x) * 4 + 3]; };
    // 242 is about 95 percent of 255 and 13 about 5 percent, so the centre must be nearly opaque
    // and the corners nearly clear without demanding exact model output.
    EXPECT_GT(alpha(result.width / 2, result.height / 2), 242);
    EXPECT_LT(alpha(0, 0), 13) << "the box's corners lie outside the disc";
    EXPECT_LT(alpha(result.width - 1, result.height - 1), 13);
}

TEST(RemoveBackground, PlainWallHasNoSubject) {
    SKIP_WITHOUT_MODEL();
    try {
        removeBackground(rgbaOf(testing::plainWall(300, 200)), SubjectFraming::FullFrame);
        // Reached only if nothing was thrown. FAIL records the failure and returns, so the catch
        // below does not swallow it; an exception of another type also fails the test.
        FAIL() << "expected noSubject";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::NoSubject);
        EXPECT_STREQ(error.what(), "No subject found to cut out.");
    }
}

TEST(RemoveBackground, MissingModelSaysHowToInstallIt) {
    TempFolder empty;
    // Points the model folder at an empty directory until the end of the scope, so an installed
    // model is not found. It must be in place before removeBackground is called.
    ScopedEnvironment only(vision::modelFolderVariable, empty.path().string());
    try {
        // A tiny picture is enough, since the call is expected to fail for want of a model.
        removeBackground(rgbaOf(testing::discOnNoisyBackground(8, 6)), SubjectFraming::FullFrame);
        FAIL() << "expected unsupported";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::Unsupported);
        EXPECT_NE(std::string(error.what()).find("scripts/install-data/background-model.sh"), std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace quarrix::ImageOps
