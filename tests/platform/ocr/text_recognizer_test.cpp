/*
 * Runs real text recognition on pictures drawn for each test and compares the text, the boxes and
 * the failures. A picture is written to a temporary folder, read back into pixels and passed as a
 * view to the recognizer of the calling thread. The view only points at the pixels, so the buffer
 * behind it has to live until recognition is done.
 */
#include "platform/ocr/text_recognizer.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/ocr/ocr_failure.h"
#include "platform/ocr/picture_file.h"
#include "support/temp_folder.h"
#include "support/text_picture.h"

namespace quarrix::ocr {
namespace {

using quarrix::testing::makeTextPicture;
using quarrix::testing::TempFolder;

// The bar marks where one line ends, so a wrong split into lines shows up in the comparison as
// well as wrong text.
std::string joined(const std::vector<RecognizedLine>& lines) {
    std::string text;
    for (const auto& line : lines) text += (text.empty() ? "" : "|") + line.text;
    return text;
}

TEST(TextRecognizer, ReadsLinesInOrderWithWordBoxes) {
    TempFolder folder;
    const auto file = folder / "lines.png";
    ASSERT_TRUE(makeTextPicture(file, "Hello world\nSecond line here"));
    const auto picture = readPicture(file);
    const auto lines = TextRecognizer::forThisThread().recognize(picture.view());
    ASSERT_EQ(joined(lines), "Hello world|Second line here");
    ASSERT_EQ(lines[0].words.size(), 2u);
    const auto& hello = lines[0].words[0];
    const auto& world = lines[0].words[1];
    EXPECT_EQ(hello.text, "Hello");
    EXPECT_LT(hello.box.right, world.box.left);
    // Five pixels of overlap are allowed, as recognised boxes are not exact to the pixel.
    EXPECT_LT(lines[0].box.bottom, lines[1].box.top + 5);
    // The 40-pixel margin of the fixture is outside every box.
    EXPECT_GE(hello.box.left, 35);
    EXPECT_NEAR(hello.baselineStartY, hello.box.bottom, 4);
}

TEST(TextRecognizer, BlankPictureHasNoLines) {
    std::vector<std::uint8_t> white(64 * 48, 255);
    // The view lists pixels, width, height, channels and bytes per row; with one grey channel a
    // row of 64 pixels takes 64 bytes.
    EXPECT_TRUE(TextRecognizer::forThisThread().recognize({white.data(), 64, 48, 1, 64}).empty());
}

TEST(TextRecognizer, TransparentBackgroundIsReadAsWhite) {
    TempFolder folder;
    const auto file = folder / "hello.png";
    ASSERT_TRUE(makeTextPicture(file, "Hello world"));
    const auto picture = readPicture(file);
    // Black everywhere, the text only in the alpha channel: unreadable unless laid on white.
    std::vector<std::uint8_t> rgba;
    // The source has three bytes a pixel and the first one stands for its brightness. Black text,
    // 0, becomes alpha 255 and the white ground, 255, becomes alpha 0.
    for (std::size_t i = 0; i < picture.pixels.size(); i += 3)
        rgba.insert(rgba.end(), {0, 0, 0, static_cast<std::uint8_t>(255 - picture.pixels[i])});
    const PixelView view{rgba.data(), picture.width, picture.height, 4, static_cast<std::size_t>(picture.width) * 4};
    EXPECT_EQ(joined(TextRecognizer::forThisThread().recognize(view)), "Hello world");
}

TEST(TextRecognizer, EachThreadHasItsOwnEngineAndThreadsRecogniseAtOnce) {
    TempFolder folder;
    const auto file = folder / "hello.png";
    ASSERT_TRUE(makeTextPicture(file, "Hello world"));
    const auto picture = readPicture(file);
    const TextRecognizer* engines[3] = {};
    std::string texts[3];
    std::vector<std::thread> threads;
    // Each thread writes only its own slot in engines and texts, and the picture is only read, so
    // no lock is needed; the results are looked at after the joins.
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&, i] {
            auto& recognizer = TextRecognizer::forThisThread();
            engines[i] = &recognizer;
            // Asking again on the same thread must give the same engine, not a new one.
            EXPECT_EQ(&recognizer, &TextRecognizer::forThisThread());
            texts[i] = joined(recognizer.recognize(picture.view()));
        });
    for (auto& thread : threads) thread.join();
    for (const auto& text : texts) EXPECT_EQ(text, "Hello world");
    EXPECT_NE(engines[0], engines[1]);
    EXPECT_NE(engines[1], engines[2]);
    EXPECT_EQ(TextRecognizer::forThisThread().languages().find("eng") != std::string::npos, true);
}

TEST(TextRecognizer, BadInputIsAnOcrFailure) {
    TempFolder folder;
    const auto notPicture = folder.file("notes.png", "not a picture");
    try {
        readPicture(notPicture);
        FAIL() << "decoded a text file";
    } catch (const OcrFailure& failure) {
        EXPECT_EQ(failure.kind(), OcrFailure::Kind::Unreadable);
    }
    try {
        // The size is plausible but there are no pixels behind it: this has to end as a failure of
        // kind Failed, not as an empty result.
        TextRecognizer::forThisThread().recognize({nullptr, 10, 10, 1, 10});
        FAIL() << "recognised nothing";
    } catch (const OcrFailure& failure) {
        EXPECT_EQ(failure.kind(), OcrFailure::Kind::Failed);
    }
}

}  // namespace
}  // namespace quarrix::ocr
