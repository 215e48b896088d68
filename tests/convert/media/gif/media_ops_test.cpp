// Both GIF conversions on small generated files, outputs checked with ffprobe and ffmpeg.
#include "convert/media/gif/media_ops.h"

#include "catalog/media_error.h"
#include "platform/media/gif_writer.h"
#include "platform/media/media_failure.h"
#include "support/media_tools.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <utility>

namespace quarrix {

using testing::probeLines;
using testing::TempFolder;

namespace {

// Plain RGB, while the frames handed to the GIF writer are laid out as blue, green, red, alpha.
// makeGif does the reordering.
struct Colour {
    uint8_t red, green, blue;
    bool operator==(const Colour&) const = default;
};

// A GIF of one plain colour per frame with the given delays in hundredths (0 included, which our
// own writer would never store): written with delays of 7, then each frame's control block set.
void makeGif(const std::filesystem::path& path, int width, int height, const std::vector<Colour>& colours,
             const std::vector<int>& delays) {
    {
        // The inner scope destroys the writer before the file is read back and patched below.
        std::vector<std::vector<uint8_t>> pictures;
        for (const auto& colour : colours) {
            pictures.emplace_back();
            for (int i = 0; i < width * height; ++i) pictures.back().insert(pictures.back().end(), {colour.blue, colour.green, colour.red, 255});
        }
        // The frame only points at the pixels, so the pictures have to outlive every use of it.
        const auto frameOf = [&](std::vector<uint8_t>& pixels) {
            VideoFrame frame;
            frame.width = width;
            frame.height = height;
            frame.planes[0] = pixels.data();
            frame.strides[0] = width * 4;
            return frame;
        };
        // The writer and the mapper both need the finished palette, so the pictures are gone
        // through twice: once to collect colours, once to write.
        GifPaletteBuilder builder;
        for (auto& pixels : pictures) builder.add(frameOf(pixels));
        const GifPalette palette = builder.finish();
        GifWriter writer(path, width, height, palette);
        GifFrameMapper mapper(palette, width, height);
        for (auto& pixels : pictures) writer.add(mapper.map(frameOf(pixels)), 7);
        writer.finish();
    }
    std::string bytes = testing::readFile(path);
    // An empty list of delays skips the patching and leaves every frame at 7 hundredths. A list
    // longer than the frames fails the assertion, which leaves only this helper and not the
    // calling test.
    size_t at = 0;
    for (const int delay : delays) {
        // A graphic control extension starts with 21 F9 and its length of 4, followed by a flags
        // byte and then the delay, low byte first: 50 becomes 32 00. With the transparent index
        // and the terminator it takes 8 bytes, which is the step to the next search.
        at = bytes.find("\x21\xF9\x04", at);
        ASSERT_NE(at, std::string::npos);
        bytes[at + 4] = char(delay & 0xFF);
        bytes[at + 5] = char(delay >> 8);
        at += 8;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The first frame's top-left pixel as ffmpeg shows it (rotation applied for videos).
Colour topLeft(const std::filesystem::path& file) {
    // The conversion to rgb24 comes before the crop, because a single pixel can't be cut from
    // 4:2:0 video, where four pixels share their colour values.
    const std::string raw = testing::commandOutput("ffmpeg -nostdin -v error -i " + testing::quoted(file) +
                                                   " -frames:v 1 -vf format=rgb24,crop=1:1:0:0 -f rawvideo -pix_fmt rgb24 -");
    // If ffmpeg gives no picture the result is black, not an error.
    if (raw.size() < 3) return {};
    return {uint8_t(raw[0]), uint8_t(raw[1]), uint8_t(raw[2])};
}

// Lossy compression and the conversion to YUV shift plain colours slightly, so each channel may be
// off by up to 39.
bool isNear(Colour a, Colour b) {
    return std::abs(a.red - b.red) < 40 && std::abs(a.green - b.green) < 40 && std::abs(a.blue - b.blue) < 40;
}

// The rectangle (width × height) each frame of a GIF stores, in the order of the file.
std::vector<std::pair<int, int>> storedRectangles(const std::string& gif) {
    // Reading past the end yields 0x3B, the GIF trailer, so a file that is cut short ends the walk
    // instead of reading out of bounds.
    const auto byte = [&](size_t at) { return at < gif.size() ? uint8_t(gif[at]) : uint8_t(0x3B); };
    const auto word = [&](size_t at) { return byte(at) | byte(at + 1) << 8; };
    // Data comes in sub-blocks, each a length byte followed by that many bytes, and a length of
    // zero ends the chain. The result is the position after that zero.
    const auto skipBlocks = [&](size_t at) {
        while (at < gif.size() && byte(at) != 0) at += byte(at) + 1u;
        return at + 1;
    };
    // The signature takes 6 bytes and the screen descriptor 7. The descriptor's flags at byte 10
    // tell whether a global colour table follows and how long it is: a size field of 7 means 3 <<
    // 8, or 768 bytes for 256 colours.
    size_t at = 13;
    if (byte(10) & 0x80) at += 3u << ((byte(10) & 7) + 1);
    std::vector<std::pair<int, int>> rectangles;
    while (at < gif.size() && byte(at) != 0x3B) {
        if (byte(at) == 0x21) {
            // An extension is 0x21 and a label byte, then sub-blocks. Skipping them whole keeps a
            // 0x2C inside the data from being taken for an image.
            at = skipBlocks(at + 2);
        } else if (byte(at) == 0x2C) {
            // The image descriptor holds left and top at bytes 1 to 4, width at 5 and height at 7,
            // each low byte first, and its flags at 9.
            rectangles.emplace_back(word(at + 5), word(at + 7));
            const uint8_t flags = byte(at + 9);
            at += 10;
            if (flags & 0x80) at += 3u << ((flags & 7) + 1);
            // The extra byte is the LZW minimum code size, which stands before the image's
            // sub-blocks.
            at = skipBlocks(at + 1);
        } else {
            // An unknown byte ends the walk with the rectangles found so far, so tests have to
            // check their number too.
            break;
        }
    }
    return rectangles;
}

// Every frame of a picture file as packed RGB of width × height, as ffmpeg decodes it.
std::vector<std::string> rgbFrames(const std::filesystem::path& file, int width, int height) {
    const std::string raw =
        testing::commandOutput("ffmpeg -nostdin -v error -i " + testing::quoted(file) + " -f rawvideo -pix_fmt rgb24 -");
    const size_t size = size_t(width) * size_t(height) * 3;
    std::vector<std::string> frames;
    // The raw output has no frame marks, so width and height must be the file's real ones or every
    // later frame is cut at the wrong place. They must also be above zero, as a size of zero would
    // keep this loop running. An incomplete last frame is dropped.
    for (size_t at = 0; at + size <= raw.size(); at += size) frames.push_back(raw.substr(at, size));
    return frames;
}

// Turns the outcome into text, so a table of cases can expect success and failure alike. Only
// MediaError is caught; any other exception fails the test. The work's return value is ignored, so
// a conversion that returns false also reads as "no failure".
std::string failureOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const MediaError& error) {
        return error.what();
    }
    return "no failure";
}

// Sources and outputs are kept apart so that a listing of m_outputs shows exactly what the
// conversions left. GoogleTest builds a new fixture for each test, so both folders start out
// empty.
class GifConversionTest : public ::testing::Test {
protected:
    TempFolder m_sources;
    TempFolder m_outputs;
};

}  // namespace

TEST_F(GifConversionTest, VideoBecomesALoopingGifOfEvenlyTimedFrames) {
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i testsrc2=s=640x360:r=30:d=0.5 -c:v libx264 -pix_fmt yuv420p",
                                m_sources / "clip.mp4"));
    struct Case {
        const char* name;
        int64_t fps;
        std::vector<std::string> delays;
    };
    // Half a second gives 5 frames at 10 fps and 15 at 30 fps. Either way the delays add up to 50
    // hundredths: five tens, or five times 3 + 4 + 3.
    const Case cases[] = {
        {"10 fps", 10, {"10", "10", "10", "10", "10"}},
        {"30 fps", 30, {"3", "4", "3", "3", "4", "3", "3", "4", "3", "3", "4", "3", "3", "4", "3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto output = m_outputs / (std::string(c.name) + ".gif");
        ASSERT_TRUE(MediaOps::videoToGIF(m_sources / "clip.mp4", output, c.fps, 320, nullptr, nullptr));
        EXPECT_EQ(probeLines("-show_entries frame=pkt_duration", output), c.delays);
        EXPECT_EQ(probeLines("-show_entries stream=width,height", output), std::vector<std::string>{"320,180"});
        // This application block is what carries the loop count; players show a GIF without it
        // only once.
        EXPECT_NE(testing::readFile(output).find("NETSCAPE2.0"), std::string::npos) << "loops";
    }
}

TEST_F(GifConversionTest, AStillBackgroundIsStoredOnceAndOnlyWhatMovesAfterwards) {
    // A detailed still background with a square gliding over it, compressed as phones do, so
    // the background carries a little noise from frame to frame.
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i testsrc2=s=320x180:r=10 -f lavfi -i color=c=orange:s=24x24:r=10 "
                                "-filter_complex \"[0]trim=end_frame=1,loop=loop=-1:size=1,setpts=N/10/TB[b];"
                                "[b][1]overlay=x='20+t*100':y=70:shortest=1\" -t 2 -c:v libx264 -crf 18 -pix_fmt yuv420p",
                                m_sources / "square.mp4"));
    const auto output = m_outputs / "square.gif";
    ASSERT_TRUE(MediaOps::videoToGIF(m_sources / "square.mp4", output, 10, 320, nullptr, nullptr));
    // The same GIF when its frames are not kept but decoded again, and when mapped on bands of
    // rows on several threads.
    const auto decodedTwice = m_outputs / "square-twice.gif";
    ASSERT_TRUE(MediaOps::videoToGIF(m_sources / "square.mp4", decodedTwice, 10, 320, nullptr, nullptr, 1, 0));
    // The files are compared byte by byte, so neither way of working may change a single index,
    // rectangle or delay.
    EXPECT_EQ(testing::readFile(decodedTwice), testing::readFile(output));
    const auto banded = m_outputs / "square-banded.gif";
    ASSERT_TRUE(MediaOps::videoToGIF(m_sources / "square.mp4", banded, 10, 320, nullptr, nullptr, 8));
    EXPECT_EQ(testing::readFile(banded), testing::readFile(output));

    const auto rectangles = storedRectangles(testing::readFile(output));
    // Two seconds at 10 fps. The first frame has nothing beneath it and must fill the canvas.
    ASSERT_EQ(rectangles.size(), 20u);
    EXPECT_EQ(rectangles[0], std::make_pair(320, 180));
    // Two neighbouring places of the 24-pixel square span 34 × 24 pixels. The limits of 60 × 40
    // allow for a margin, yet fail as soon as noise in the background gets stored as a change.
    for (size_t i = 1; i < rectangles.size(); ++i) {
        SCOPED_TRACE(i);
        // The square moves 10 pixels a frame: old and new place together, with a margin.
        EXPECT_LE(rectangles[i].first, 60);
        EXPECT_LE(rectangles[i].second, 40);
    }

    // Every shown frame still matches its source: close on average, and no patch left behind.
    const auto shown = rgbFrames(output, 320, 180);
    // The source also runs at 10 fps, so frames can be paired by index.
    const auto source = rgbFrames(m_sources / "square.mp4", 320, 180);
    ASSERT_EQ(shown.size(), 20u);
    ASSERT_GE(source.size(), shown.size());
    for (size_t frame = 0; frame < shown.size(); ++frame) {
        SCOPED_TRACE(frame);
        double total = 0;
        // The average alone would hide a small patch in a large picture, so strong differences are
        // counted as well. They are counted per channel value: a leftover square off in just one
        // channel gives 24 × 24 = 576, four times the limit of 144.
        size_t far = 0;
        for (size_t i = 0; i < shown[frame].size(); ++i) {
            const int difference = std::abs(int(uint8_t(shown[frame][i])) - int(uint8_t(source[frame][i])));
            total += difference;
            if (difference > 64) ++far;
        }
        EXPECT_LT(total / double(shown[frame].size()), 8);
        EXPECT_LT(far, 24u * 24u / 4) << "a square's worth of wrong pixels";
    }
}

TEST_F(GifConversionTest, ARotatedPhoneClipComesOutUpright) {
    // Stored landscape, red on the left and blue on the right, with a display rotation.
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i color=red:s=64x32:d=0.3 -f lavfi -i color=blue:s=64x32:d=0.3 "
                                "-filter_complex hstack -c:v libx264 -pix_fmt yuv420p",
                                m_sources / "flat.mp4"));
    // The copy leaves the coded pictures as they are and only adds the rotation, so a converter
    // that ignores it would give 128 × 32.
    ASSERT_TRUE(testing::ffmpeg("-i " + testing::quoted(m_sources / "flat.mp4") + " -c copy -metadata:s:v:0 rotate=90",
                                m_sources / "phone.mp4"));
    const auto output = m_outputs / "phone.gif";
    ASSERT_TRUE(MediaOps::videoToGIF(m_sources / "phone.mp4", output, 10, 480, nullptr, nullptr));
    // Two halves of 64 × 32 side by side make 128 × 32, and turned 32 × 128. The requested width
    // of 480 doesn't enlarge it.
    EXPECT_EQ(probeLines("-show_entries stream=width,height", output), std::vector<std::string>{"32,128"});
    // ffmpeg turns the source the way players do; the GIF must match it without any turning.
    const Colour expected = topLeft(m_sources / "phone.mp4");
    EXPECT_TRUE(isNear(topLeft(output), expected));
    EXPECT_FALSE(isNear(expected, topLeft(m_sources / "flat.mp4"))) << "the fixture must really turn";
}

TEST_F(GifConversionTest, AStopPartwayLeavesNothing) {
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i testsrc2=s=320x180:r=30:d=4 -c:v libx264 -pix_fmt yuv420p",
                                m_sources / "long.mp4"));
    // Without delays all 200 frames keep 7 hundredths, 14 seconds in all, so the stop comes while
    // frames are still left.
    makeGif(m_sources / "long.gif", 32, 32, std::vector<Colour>(200, Colour{255, 0, 0}), {});
    JobControl control;
    std::atomic<int> reports = 0;
    const auto cancelOnFirstReport = [&](double) {
        ++reports;
        control.cancel();
    };
    EXPECT_FALSE(MediaOps::videoToGIF(m_sources / "long.mp4", m_outputs / "long.gif", 10, 320, &control,
                                      cancelOnFirstReport));
    EXPECT_GE(reports, 1);
    // The second conversion needs a fresh control, because the first one is already cancelled.
    JobControl other;
    EXPECT_FALSE(MediaOps::gifToVideo(m_sources / "long.gif", m_outputs / "long.mp4", &other, [&](double) {
        other.cancel();
    }));
    // Neither an unfinished result nor a temporary file may stay behind in either direction.
    EXPECT_EQ(m_outputs.entries(), std::vector<std::string>{});
}

TEST_F(GifConversionTest, GifFramesStartWhereTheirDelaysPutThem) {
    const std::vector<Colour> colours{{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 0}};
    // The delays of 0 and 1 both play for a tenth of a second, 50 and 25 as stated. The frames
    // therefore start at 0, 0.1, 0.2 and 0.7, and the last one ends at 0.95. The odd 3 × 5 canvas
    // becomes 2 × 4.
    makeGif(m_sources / "odd.gif", 3, 5, colours, {0, 1, 50, 25});
    const auto output = m_outputs / "odd.mp4";
    ASSERT_TRUE(MediaOps::gifToVideo(m_sources / "odd.gif", output, nullptr, nullptr));
    EXPECT_EQ(probeLines("-show_entries stream=codec_name,width,height", output),
              std::vector<std::string>{"h264,2,4"});
    EXPECT_EQ(probeLines("-show_entries packet=pts_time -select_streams v", output),
              (std::vector<std::string>{"0.000000", "0.100000", "0.200000", "0.700000"}));
    // The last frame plays for its own delay too.
    EXPECT_EQ(probeLines("-show_entries stream=duration", output), std::vector<std::string>{"0.950000"});
    EXPECT_TRUE(isNear(topLeft(output), colours[0]));
}

TEST_F(GifConversionTest, InputsWithNothingToConvertFailWithTheirMessage) {
    makeGif(m_sources / "still.gif", 8, 8, {Colour{255, 0, 0}}, {});
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i sine=duration=0.5", m_sources / "voice.m4a"));
    const std::string animated = [&] {
        makeGif(m_sources / "whole.gif", 16, 16, std::vector<Colour>(6, Colour{0, 0, 255}), {});
        return testing::readFile(m_sources / "whole.gif");
    }();
    // A third of the file may hold no frame, one or several, depending on how the writer laid it
    // out, which is why two outcomes are accepted below.
    std::ofstream(m_sources / "cut.gif", std::ios::binary) << animated.substr(0, animated.size() / 3);
    std::ofstream(m_sources / "text.gif", std::ios::binary) << "not a picture";
    // A canvas of 9000 × 9000 stated in four bytes of a GIF whose frames are 16 × 16.
    std::string huge = animated;
    // Bytes 6 to 9 are the canvas width and height, low byte first: 28 23 reads as 0x2328, which
    // is 9000.
    huge.replace(6, 4, std::string("\x28\x23\x28\x23", 4));
    std::ofstream(m_sources / "huge.gif", std::ios::binary) << huge;
    std::ofstream(m_sources / "empty.mp4", std::ios::binary) << "";

    // Each case writes to the same name, so a leftover from any failed one would show in the
    // listing at the end.
    const auto toVideo = [&](const char* name) {
        return failureOf([&] { MediaOps::gifToVideo(m_sources / name, m_outputs / "out.mp4", nullptr, nullptr); });
    };
    const auto toGif = [&](const char* name) {
        return failureOf([&] { MediaOps::videoToGIF(m_sources / name, m_outputs / "out.gif", 10, 320, nullptr, nullptr); });
    };
    EXPECT_EQ(toVideo("still.gif"), "Only one frame, so there's nothing to animate");
    EXPECT_EQ(toVideo("text.gif"), "Couldn't read this GIF");
    // The GIF itself can be read, so the message blames the result and names the size that doesn't
    // fit.
    EXPECT_EQ(toVideo("huge.gif"), "Couldn't write the result (a video can’t be 9000 × 9000 pixels)");
    EXPECT_EQ(toGif("voice.m4a"), "Couldn't read this video");
    EXPECT_EQ(toGif("empty.mp4"), "Couldn't read this video");
    EXPECT_EQ(toGif("text.gif"), "Couldn't read this video");
    // A GIF cut short converts the frames it still holds, or says why it can't.
    const std::string cut = toVideo("cut.gif");
    if (cut != "no failure") {
        EXPECT_EQ(cut, "Only one frame, so there's nothing to animate");
    }
    m_outputs.entries();
    // An out.gif would fail here, since none of the inputs to videoToGIF can be converted.
    for (const auto& name : m_outputs.entries()) EXPECT_EQ(name, "out.mp4") << "only a converted cut GIF may remain";
}

TEST_F(GifConversionTest, AVideoCutShortFailsAsInTheOtherVideoToolsAndAFullDiskSaysSo) {
    ASSERT_TRUE(testing::makeClip(m_sources / "whole.mkv", 4));
    struct Case {
        const char* name;
        double kept;
        const char* message;
    };
    const Case cases[] = {
        // Its pictures break off at a tenth: no GIF of the last one frozen for the rest.
        {"cut to a tenth", 0.1, "Couldn't read this file (it stopped partway)"},
        {"cut near its end", 0.9, "no failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cut = testing::cutShort(m_sources / "whole.mkv", c.kept, m_sources / "cut.mkv");
        const auto output = m_outputs / (std::string(c.name) + ".gif");
        EXPECT_EQ(failureOf([&] { MediaOps::videoToGIF(cut, output, 10, 64, nullptr, nullptr); }), c.message);
        // The file must exist exactly when the conversion succeeded: a failure may not leave a
        // partial GIF, and a success must leave a whole one.
        EXPECT_EQ(std::filesystem::exists(output), std::string(c.message) == "no failure");
    }

    // The writer's last flush meets the full disk: the reason a person can act on comes along.
    std::vector<uint8_t> blue(16 * 16 * 4);
    // Bytes 0 and 3 of each pixel are blue and alpha; the rest stay zero, giving opaque blue.
    for (size_t at = 0; at < blue.size(); at += 4) blue[at] = blue[at + 3] = 255;
    VideoFrame frame;
    frame.width = frame.height = 16;
    frame.planes[0] = blue.data();
    frame.strides[0] = 16 * 4;
    GifPaletteBuilder builder;
    builder.add(frame);
    const GifPalette palette = builder.finish();
    // On Linux /dev/full can be opened like a file, but writing to it fails for lack of space.
    // Opening therefore has to succeed outside the try, and the failure may come from add or, with
    // buffered output, only from finish.
    GifWriter writer("/dev/full", 16, 16, palette);
    GifFrameMapper mapper(palette, 16, 16);
    try {
        writer.add(mapper.map(frame), 10);
        writer.finish();
        ADD_FAILURE() << "no failure";
    } catch (const MediaFailure& failure) {
        EXPECT_EQ(failure.reason().value_or("none"), "No space left on device");
    }
}

}  // namespace quarrix
