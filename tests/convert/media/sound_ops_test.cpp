// The plain sound path against the full engine it stands in for: over a table of small sources,
// each file it takes gives what AudioOps gives (the same FLAC samples and shape, byte-identical
// MP3 files with their tags, the same skip and the same error), and it leaves every other file
// to the full engine.
#include "convert/media/sound_ops.h"

#include "catalog/media_error.h"
#include "convert/media/audio_ops.h"
#include "support/media_tools.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quarrix {

using testing::TempFolder;

namespace {

// A WAV of `wav` with an "id3 " chunk holding an ID3v2.3 tag titled "Intro" appended.
void appendId3Chunk(const std::filesystem::path& wav) {
    std::string tag = "ID3\x03\x00\x00";
    const std::string frame = std::string("TIT2\0\0\0\x06\0\0\0Intro", 16);
    tag += std::string("\0\0\0", 3) + char(frame.size());
    tag += frame;
    std::string bytes = testing::readFile(wav);
    auto word = [](uint32_t value) {
        return std::string{char(value & 0xff), char(value >> 8 & 0xff), char(value >> 16 & 0xff), char(value >> 24)};
    };
    bytes += "id3 " + word(uint32_t(tag.size())) + tag;
    if (tag.size() % 2 == 1) bytes += '\0';
    bytes.replace(4, 4, word(uint32_t(bytes.size() - 8)));
    std::ofstream(wav, std::ios::binary | std::ios::trunc) << bytes;
}

class SoundOpsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_sources = new TempFolder;
        const TempFolder& f = *s_sources;
        const std::string song = " -metadata title=Tune -metadata artist=Band -metadata album=Record -metadata date=2020";
        testing::makeTone(f / "s16.wav", 44100, 2, "-c:a pcm_s16le" + song);
        testing::makeTone(f / "s24.wav", 48000, 2, "-c:a pcm_s24le");
        // Louder than full scale: the 16-bit and 24-bit outputs clip it by the same rule.
        testing::makeTone(f / "float.wav", 32000, 1, "-af volume=12 -c:a pcm_f32le");
        testing::makeTone(f / "mono22k.wav", 22050, 1);
        testing::makeTone(f / "six.wav", 44100, 6);
        testing::makeTone(f / "deep.flac", 44100, 2, "-c:a flac -sample_fmt s32");
        const auto cover = testing::makeCover(f / "cover.png");
        testing::ffmpeg("-f lavfi -i sine=duration=1 -i " + testing::quoted(cover) +
                            " -map 0 -map 1 -c:a flac -c:v copy -disposition:v attached_pic" + song,
                        f / "tagged.flac");
        testing::makeTone(f / "id3.wav", 44100, 2, "-fflags +bitexact");
        appendId3Chunk(f / "id3.wav");
        testing::cutShort(testing::makeTone(f / "whole.wav", 44100, 2, "", 2), 0.3, f / "cut.wav");
        const auto flac = testing::makeTone(f / "whole.flac", 44100, 2, "", 2);
        testing::cutShort(flac, 0.3, f / "cut.flac");
        testing::cutShort(flac, 0.8, f / "mostly.flac");
    }
    static void TearDownTestSuite() {
        delete s_sources;
        s_sources = nullptr;
    }
    static TempFolder* s_sources;
};

TempFolder* SoundOpsTest::s_sources = nullptr;

// What a conversion ended in: the output, or the error a person sees.
struct Outcome {
    bool isWritten = false;
    std::string error;
    std::optional<MediaError::Kind> kind;
};

template <typename Convert>
Outcome outcomeOf(Convert&& convert) {
    try {
        return {convert(), {}, {}};
    } catch (const MediaError& error) {
        return {false, error.what(), error.kind()};
    }
}

// The samples of a file as 32-bit integers, as FFmpeg decodes them.
std::string decodedSamples(const std::filesystem::path& file) {
    return testing::commandOutput("ffmpeg -nostdin -v error -i " + testing::quoted(file) + " -f s32le -");
}

}  // namespace

TEST_F(SoundOpsTest, ThePlainPathGivesWhatTheFullEngineGives) {
    struct Case {
        const char* source;
        AudioFormat format;
        bool isPlain;
    };
    const Case cases[] = {
        {"s16.wav", AudioFormat::Flac, true},
        {"s16.wav", AudioFormat::Mp3, true},  // its INFO tags carried into the MP3
        {"s24.wav", AudioFormat::Flac, true},
        {"s24.wav", AudioFormat::Mp3, true},
        {"float.wav", AudioFormat::Flac, true},
        {"float.wav", AudioFormat::Mp3, true},
        {"mono22k.wav", AudioFormat::Flac, true},
        {"mono22k.wav", AudioFormat::Mp3, false},  // resampled to 44.1 kHz by the full engine
        {"six.wav", AudioFormat::Flac, false},     // mixed down to stereo by the full engine
        {"deep.flac", AudioFormat::Mp3, true},
        {"deep.flac", AudioFormat::Flac, true},    // already FLAC
        {"tagged.flac", AudioFormat::Mp3, true},   // its comments and cover carried into the MP3
        {"id3.wav", AudioFormat::Flac, true},      // FLAC carries no tags: the ID3 chunk doesn't matter
        {"id3.wav", AudioFormat::Mp3, false},      // only the full engine reads the ID3 chunk
        // A WAV cut short still states its length in its header: both fail it.
        {"cut.wav", AudioFormat::Flac, true},
        {"cut.wav", AudioFormat::Mp3, true},
        // A FLAC states its length: both fail one cut to under half of it.
        {"cut.flac", AudioFormat::Mp3, true},
        {"cut.flac", AudioFormat::Flac, true},
        {"mostly.flac", AudioFormat::Mp3, true},
        {"s16.wav", AudioFormat::Wav, false},      // other outputs are the full engine's
    };
    const TempFolder& f = *s_sources;
    for (const auto& c : cases) {
        const std::string extension(fileExtension(c.format));
        SCOPED_TRACE(std::string(c.source) + " to " + extension);
        auto plain = SoundOps::source(f / c.source, c.format);
        ASSERT_EQ(plain.has_value(), c.isPlain);
        if (!plain) continue;
        EXPECT_EQ(SoundOps::isIn(*plain, c.format), AudioOps::isReadableAs(f / c.source, c.format));

        TempFolder out;
        const auto full = out / ("full." + extension);
        const auto light = out / ("light." + extension);
        const Outcome fullOutcome = outcomeOf([&] { return AudioOps::convert(f / c.source, full, c.format, 192, nullptr, {}); });
        const Outcome lightOutcome = outcomeOf([&] { return SoundOps::convert(*plain, light, c.format, 192, nullptr, {}); });
        EXPECT_EQ(lightOutcome.isWritten, fullOutcome.isWritten);
        EXPECT_EQ(lightOutcome.error, fullOutcome.error);
        EXPECT_EQ(lightOutcome.kind, fullOutcome.kind);
        EXPECT_EQ(std::filesystem::exists(light), std::filesystem::exists(full));
        if (!fullOutcome.isWritten) continue;
        if (c.format == AudioFormat::Mp3) {
            // LAME is deterministic: the same samples and tags give the same bytes.
            EXPECT_TRUE(testing::readFile(light) == testing::readFile(full));
            continue;
        }
        EXPECT_FALSE(decodedSamples(full).empty());
        EXPECT_TRUE(decodedSamples(light) == decodedSamples(full));
        const auto lightStream = testing::firstStream(testing::probe(light), "audio");
        const auto fullStream = testing::firstStream(testing::probe(full), "audio");
        for (const char* field : {"sample_rate", "channels", "bits_per_raw_sample", "duration_ts"})
            EXPECT_EQ(lightStream[field], fullStream[field]) << field;
        EXPECT_FALSE(testing::probe(light)["format"].contains("tags"));
    }
}

TEST_F(SoundOpsTest, TheCopiedTagsAreTheSongsOwn) {
    // Byte equality above could hide two empty tags; these are the source's.
    const TempFolder& f = *s_sources;
    for (const char* source : {"s16.wav", "tagged.flac"}) {
        SCOPED_TRACE(source);
        auto plain = SoundOps::source(f / source, AudioFormat::Mp3);
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->tags.title, "Tune");
        EXPECT_EQ(plain->tags.artist, "Band");
        EXPECT_EQ(plain->tags.album, "Record");
        EXPECT_EQ(plain->tags.year, "2020");
        EXPECT_EQ(plain->tags.artwork.has_value(), std::string(source) == "tagged.flac");
    }
}

TEST_F(SoundOpsTest, AStoppedJobLeavesNothing) {
    auto plain = SoundOps::source(s_sources->path() / "s16.wav", AudioFormat::Flac);
    ASSERT_TRUE(plain);
    JobControl control;
    control.cancel();
    TempFolder out;
    EXPECT_FALSE(SoundOps::convert(*plain, out / "s16.flac", AudioFormat::Flac, 192, &control, {}));
    EXPECT_TRUE(out.entries().empty());
}

}  // namespace quarrix
