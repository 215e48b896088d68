/*
 * Runs foregroundMask on made-up pictures, both with the network loaded in line and with one from
 * prepareForegroundModel, and expects the same result or the same kind of failure from the two.
 * The first test needs the real model and is skipped without it. The tests for a missing or
 * damaged model point the model folder variable at a temporary folder, so they don't depend on
 * what is installed.
 */
#include "platform/vision/foreground_mask.h"

#include <gtest/gtest.h>

#include "platform/vision/model_location.h"
#include "platform/vision/vision_error.h"
#include "support/synthetic_subject.h"
#include "support/temp_folder.h"

namespace quarrix::vision {
namespace {

using testing::discOnNoisyBackground;
using testing::ScopedEnvironment;
using testing::TempFolder;

// The view only points at the picture's pixels, so the picture must outlive it. Rows have three
// bytes to a pixel and no padding.
PixelView viewOf(const testing::RgbPicture& picture) {
    return {picture.pixels.data(), picture.width, picture.height, 3, static_cast<std::size_t>(picture.width) * 3};
}

TEST(ForegroundMask, FindsTheDiscAndNotTheNoisyBackground) {
    if (!findModel(foregroundModelFileName))
        GTEST_SKIP() << foregroundModelFileName
                     << " is not installed; run scripts/install-data/background-model.sh to test with it";
    // Not square and not 1024 wide, so the scaling to and from the model's input is exercised.
    const auto picture = discOnNoisyBackground(640, 400);
    const auto mask = foregroundMask(viewOf(picture));

    ASSERT_EQ(mask.width, 640);
    ASSERT_EQ(mask.height, 400);
    ASSERT_EQ(mask.values.size(), 640u * 400u);
    // The four corners and a point near the left edge must be almost fully background. The limits
    // 13 and 242 lie at about 5 and 95 percent of 255, since a network seldom gives the exact
    // ends.
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 399}, {639, 399}, {20, 200}}) {
        SCOPED_TRACE(::testing::Message() << "background at " << x << "," << y);
        EXPECT_LT(mask.at(x, y), 13);
    }
    // The disc's centre and points 60 pixels to its left and below it; a mask scaled back wrongly
    // from the model's input would miss some of these.
    for (auto [x, y] : {std::pair{320, 200}, {320 - 60, 200}, {320, 200 + 60}}) {
        SCOPED_TRACE(::testing::Message() << "subject at " << x << "," << y);
        EXPECT_GT(mask.at(x, y), 242);
    }

    // A network loaded on its own thread while the caller works is the same network.
    auto prepared = prepareForegroundModel();
    EXPECT_EQ(foregroundMask(viewOf(picture), prepared).values, mask.values);
}

// Each failure comes out the same whether the network was prepared ahead or loaded in line.
ForegroundMask maskOf(const PixelView& picture, bool isPrepared) {
    if (!isPrepared) return foregroundMask(picture);
    auto prepared = prepareForegroundModel();
    return foregroundMask(picture, prepared);
}

TEST(ForegroundMask, MissingModelNamesTheFoldersSearched) {
    // An empty folder makes the lookup fail, and the error's detail must name that folder so that
    // a user can see where the model was sought.
    TempFolder empty;
    ScopedEnvironment only(modelFolderVariable, empty.path().string());
    const auto picture = discOnNoisyBackground(8, 6);
    for (bool isPrepared : {false, true}) {
        SCOPED_TRACE(isPrepared ? "prepared" : "in line");
        try {
            maskOf(viewOf(picture), isPrepared);
            ADD_FAILURE() << "expected ModelMissing";
        } catch (const VisionError& error) {
            EXPECT_EQ(error.kind(), VisionError::Kind::ModelMissing);
            EXPECT_NE(error.detail().find(empty.path().string()), std::string::npos) << error.detail();
        }
    }
}

TEST(ForegroundMask, DamagedModelIsUnusableNotACrash) {
    TempFolder folder;
    // The file is found under the right name but can't be loaded, which must be told apart from a
    // missing one.
    folder.file(foregroundModelFileName, "not a network");
    ScopedEnvironment only(modelFolderVariable, folder.path().string());
    const auto picture = discOnNoisyBackground(8, 6);
    for (bool isPrepared : {false, true}) {
        SCOPED_TRACE(isPrepared ? "prepared" : "in line");
        try {
            maskOf(viewOf(picture), isPrepared);
            ADD_FAILURE() << "expected ModelUnusable";
        } catch (const VisionError& error) {
            EXPECT_EQ(error.kind(), VisionError::Kind::ModelUnusable) << error.what();
        }
    }
}

// The first preparation stands outside the try, so neither starting it nor dropping it may throw,
// although the model is damaged. The second one is used, and only then does the damage come out as
// ModelUnusable.
TEST(ForegroundMask, PreparedButUnusedModelIsDroppedQuietly) {
    TempFolder folder;
    folder.file(foregroundModelFileName, "not a network");
    ScopedEnvironment only(modelFolderVariable, folder.path().string());
    { auto prepared = prepareForegroundModel(); }  // a picture that failed to decode leaves it unused
    // One pixel wide and two high at three bytes each, so exactly the six bytes the view below
    // describes.
    const std::uint8_t pixels[6] = {};
    try {
        auto prepared = prepareForegroundModel();
        foregroundMask({pixels, 1, 2, 3, 3}, prepared);
        FAIL() << "expected ModelUnusable";
    } catch (const VisionError& error) {
        EXPECT_EQ(error.kind(), VisionError::Kind::ModelUnusable) << error.what();
    }
}

TEST(ForegroundMask, RefusesPixelsItCannotRead) {
    // Sixteen bytes are enough for the largest view below, 2 x 2 pixels of four bands.
    const std::uint8_t pixels[16] = {};
    struct Case {
        const char* name;
        PixelView view;
    };
    // Each view has one thing wrong. In the last, two pixels of four bands need 8 bytes a row and
    // only 4 are given. The test isn't skipped when no model is installed, so the view must be
    // checked before the network is looked for.
    const Case cases[] = {
        {"no pixels", {nullptr, 2, 2, 3, 6}},
        {"zero width", {pixels, 0, 2, 3, 6}},
        {"two bands", {pixels, 2, 2, 2, 4}},
        {"rows too short", {pixels, 2, 2, 4, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            foregroundMask(c.view);
            ADD_FAILURE() << "expected BadInput";
        } catch (const VisionError& error) {
            EXPECT_EQ(error.kind(), VisionError::Kind::BadInput);
        }
    }
}

}  // namespace
}  // namespace quarrix::vision
