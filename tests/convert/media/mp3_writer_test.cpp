/*
 * Checks the loading of the LAME library and the MP3 files that MP3Writer makes, by error text,
 * raw bytes and what ffprobe reports. The samples come from tone, and messageOf turns a thrown
 * MediaError into text that can be compared. Writers that succeed live in an inner block, so they
 * are finished and destroyed before their file is read back.
 */
#include "convert/media/mp3_writer.h"

#include "catalog/media_error.h"
#include "support/media_tools.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarrix {

using testing::TempFolder;

namespace {

// Interleaves the same sine in each channel: sample c of frame i sits at i * channels + c. A step
// of 0.0627 radians gives about 440 cycles per second at 44100 Hz.
std::vector<float> tone(int frames, int channels) {
    std::vector<float> samples(size_t(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) samples[size_t(i) * channels + c] = 0.5f * std::sin(float(i) * 0.0627f);
    return samples;
}

// Returns "no error" when nothing is thrown, so a missing failure shows as a text mismatch. Other
// exception types pass through.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const MediaError& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace

TEST(Lame, PassesOverMissingAndIncompleteLibrariesToTheFirstCompleteOne) {
    // The maths library can be opened but has no LAME functions, so opening alone must not count
    // as found.
    const auto none = Lame::load({"/nonexistent/libmp3lame.so.0", "libm.so.6"});
    EXPECT_FALSE(none.has_value());
    const auto found = Lame::load({"/nonexistent/libmp3lame.so.0", "libm.so.6", "libmp3lame.so.0"});
    ASSERT_TRUE(found.has_value());
    EXPECT_FALSE(found->version.empty());
    EXPECT_NE(found->encodeMono, nullptr);
    // The last candidate is the system's library by its soname.
    EXPECT_EQ(Lame::candidates().back(), "libmp3lame.so.0");
    ASSERT_NE(Lame::shared(), nullptr);
    EXPECT_EQ(Lame::shared(), Lame::shared());
}

TEST(MP3Writer, ReportsAMissingEncoderAndAnUncreatableFile) {
    TempFolder temp;
    EXPECT_EQ(messageOf([&] { MP3Writer(nullptr, temp / "a.mp3", 44100, 2, 192, {}); }),
              "Couldn't write the result (Quarrix’s MP3 encoder is missing; reinstall Quarrix)");
    // The parent folder doesn't exist, and the message names the file without its path.
    EXPECT_EQ(messageOf([&] { MP3Writer(temp / "missing" / "c.mp3", 44100, 2, 192, {}); }),
              "Couldn't write the result (couldn’t create “c.mp3”)");
    EXPECT_EQ(temp.entries(), std::vector<std::string>{});
}

TEST(MP3Writer, WritesTheTagThenFramesInMonoAndStereo) {
    TempFolder temp;
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        AudioTags tags;
        tags.title = "Tone";
        const auto path = temp / ("tone" + std::to_string(channels) + ".mp3");
        {
            MP3Writer writer(path, 44100, channels, 128, tags);
            writer.write(nullptr, 0);  // nothing to do, and no encoder call
            // The tag must reach the disk before any sound does.
            EXPECT_EQ(std::filesystem::file_size(path), MP3Writer::id3(tags).size());
            const auto samples = tone(44100, channels);
            // Counts are in frames but the pointer moves in samples: the second stereo block
            // starts at float 8820.
            for (int at = 0; at < 44100; at += 4410) writer.write(samples.data() + size_t(at) * channels, 4410);
            writer.finish();
        }
        const auto bytes = testing::readFile(path);
        EXPECT_EQ(bytes.substr(0, 4), std::string("ID3\x03", 4));
        const auto stream = testing::firstStream(testing::probe(path), "audio");
        ASSERT_FALSE(stream.is_null());
        EXPECT_EQ(stream["codec_name"], "mp3");
        EXPECT_EQ(stream["channels"], channels);
        EXPECT_EQ(stream["sample_rate"], "44100");
        EXPECT_EQ(stream["bit_rate"], "128000");
        EXPECT_EQ(testing::formatTag(testing::probe(path), "title"), "Tone");
    }
}

TEST(MP3Writer, WithoutTagsTheFileStartsWithAnMP3Frame) {
    TempFolder temp;
    const auto path = temp / "plain.mp3";
    {
        MP3Writer writer(path, 48000, 2, 192, {});
        const auto samples = tone(48000, 2);
        writer.write(samples.data(), 48000);
        writer.finish();
    }
    const auto bytes = testing::readFile(path);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    // An MPEG frame starts with eleven set bits: all of the first byte and the top three of the
    // second.
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]) & 0xE0, 0xE0);
    // LAME's worst case is 1.25 * frames + 7200 bytes: 1440 + 7200 = 8640.
    EXPECT_EQ(MP3Writer::bufferCapacity(1152), 8640u);
}

}  // namespace quarrix
