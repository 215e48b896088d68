/*
 * Converts real sound files and probes the results with the media tools, so the checks cover what
 * is in the file and not only what convert returns. The sources are generated once and shared by
 * the tests, while each test writes into an output folder of its own. The first tests cover
 * format, measured properties and tags; the later ones cover unusable input and a JobControl that
 * stops or pauses a running conversion.
 */
#include "convert/media/audio_ops.h"

#include "catalog/media_error.h"
#include "support/media_tools.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace quarrix {

using testing::TempFolder;

namespace {

// Fixtures made once for the whole suite: a second of tone in each shape that matters.
class AudioOpsTest : public ::testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the suite. The tests share these files
    // and must only read them.
    static void SetUpTestSuite() {
        s_sources = new TempFolder;
        const TempFolder& f = *s_sources;
        testing::makeTone(f / "mono22k.wav", 22050, 1);
        // Samples of 32 bits make the encoder store 24-bit FLAC, the deep source that the depth
        // checks rely on.
        testing::makeTone(f / "hd96k.flac", 96000, 2, "-c:a flac -sample_fmt s32");
        testing::makeTone(f / "s32k.wav", 32000, 2);
        testing::makeTone(f / "s48k.m4a", 48000, 2, "-c:a aac");
        testing::makeTone(f / "six.wav", 44100, 6);
        testing::makeTone(f / "deep.wav", 44100, 2, "-c:a pcm_s24le");
        testing::makeTone(f / "float.wav", 44100, 2, "-c:a pcm_f32le");
        testing::makeTone(f / "plain.wav", 44100, 2);
        testing::makeTone(f / "long.wav", 44100, 2, "", 4);
        const auto cover = testing::makeCover(f / "cover.png");
        // Both inputs are mapped explicitly so that sound and picture end up in the file, and
        // attached_pic marks the picture as a cover rather than a video track. The sine source is
        // mono at 44.1 kHz, which is why the case that turns this file into WAV expects one
        // channel.
        testing::ffmpeg("-f lavfi -i sine=duration=1 -i " + testing::quoted(cover) +
                            " -map 0 -map 1 -c:a libmp3lame -c:v copy -disposition:v attached_pic -id3v2_version 3"
                            " -metadata title=Song -metadata artist=Band -metadata album=Record -metadata date=2019",
                        f / "tagged.mp3");
        testing::ffmpeg("-f lavfi -i testsrc=size=64x48:rate=10:duration=1 -c:v libx264 -pix_fmt yuv420p",
                        f / "silent.mp4");
        testing::ffmpeg("-f lavfi -i testsrc=size=64x48:rate=10:duration=1 -f lavfi -i sine=duration=1"
                        " -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest -metadata title=Clip",
                        f / "clip.mp4");
        // Has the extension of a sound file but plain text inside, so only reading the content can
        // reveal it.
        f.file("notes.wav", "these are not sounds");
    }
    static void TearDownTestSuite() {
        // The folder is held by pointer so that it can be deleted here, at a fixed point, and not
        // during the destruction of statics at program exit.
        delete s_sources;
        s_sources = nullptr;
    }

    static std::filesystem::path source(const char* name) { return *s_sources / name; }

    // Returns the message of the MediaError. A conversion that unexpectedly gets through gives "no
    // error", which then shows up as a mismatch in the caller's comparison.
    static std::string failureOf(const std::filesystem::path& file, const std::filesystem::path& destination,
                                 AudioFormat format = AudioFormat::Mp3) {
        try {
            AudioOps::convert(file, destination, format, 192, nullptr, {});
        } catch (const MediaError& error) {
            return error.what();
        }
        return "no error";
    }

    static TempFolder* s_sources;
    // A fresh folder for each test, because GoogleTest builds a new fixture object each time; only
    // the sources are shared.
    TempFolder m_outputs;
};

TempFolder* AudioOpsTest::s_sources = nullptr;

}  // namespace

TEST_F(AudioOpsTest, EachFormatGetsItsCodecRateChannelsAndDepth) {
    struct Case {
        const char* name;
        const char* source;
        AudioFormat format;
        const char* codec;
        // Text, because the probe's JSON gives the rate as a string, while the channel count is a
        // number.
        const char* sampleRate;
        int channels;
        const char* rawBits;  // FLAC's stored depth; empty where the codec name says it
    };
    // For the lossy formats the rate is fitted to the codec: 22.05 kHz rises to 44.1, 96 falls to
    // 48, and 32 stays for MP3. The lossless cases keep the source's rate and take their depth
    // from it: 24 bits for deep and float sources, 16 for lossy ones. Six channels become two, but
    // mono is not widened to stereo.
    const Case cases[] = {
        {"22.05 kHz mono to MP3 rises to 44.1 kHz", "mono22k.wav", AudioFormat::Mp3, "mp3", "44100", 1, ""},
        {"22.05 kHz to M4A rises to 44.1 kHz", "mono22k.wav", AudioFormat::M4a, "aac", "44100", 1, ""},
        {"96 kHz to MP3 falls to 48 kHz", "hd96k.flac", AudioFormat::Mp3, "mp3", "48000", 2, ""},
        {"96 kHz to M4A falls to 48 kHz", "hd96k.flac", AudioFormat::M4a, "aac", "48000", 2, ""},
        {"24-bit FLAC to AIFF keeps rate and depth", "hd96k.flac", AudioFormat::Aiff, "pcm_s24be", "96000", 2, ""},
        {"32 kHz stays for MP3", "s32k.wav", AudioFormat::Mp3, "mp3", "32000", 2, ""},
        {"lossy source to FLAC is 16-bit", "s48k.m4a", AudioFormat::Flac, "flac", "48000", 2, "16"},
        {"5.1 to WAV becomes stereo", "six.wav", AudioFormat::Wav, "pcm_s16le", "44100", 2, ""},
        {"5.1 to M4A becomes stereo", "six.wav", AudioFormat::M4a, "aac", "44100", 2, ""},
        {"24-bit WAV to AIFF stays 24-bit", "deep.wav", AudioFormat::Aiff, "pcm_s24be", "44100", 2, ""},
        {"float WAV to WAV is 24-bit", "float.wav", AudioFormat::Wav, "pcm_s24le", "44100", 2, ""},
        {"float WAV to FLAC is 24-bit", "float.wav", AudioFormat::Flac, "flac", "44100", 2, "24"},
        {"16-bit WAV to FLAC stays 16-bit", "plain.wav", AudioFormat::Flac, "flac", "44100", 2, "16"},
        {"16-bit WAV to AIFF stays 16-bit", "plain.wav", AudioFormat::Aiff, "pcm_s16be", "44100", 2, ""},
        {"MP3 to WAV is 16-bit", "tagged.mp3", AudioFormat::Wav, "pcm_s16le", "44100", 1, ""},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter keeps the names apart, since several cases share a format and the folder
        // lasts for the whole test.
        const auto output = m_outputs / ("out" + std::to_string(index++) + "." + std::string(fileExtension(c.format)));
        double lastProgress = 0;
        ASSERT_TRUE(AudioOps::convert(source(c.source), output, c.format, 192, nullptr,
                                      [&](double fraction) {
                                          // Strictly greater: each report must move forward, and
                                          // even the first must be above 0.
                                          EXPECT_GT(fraction, lastProgress);
                                          lastProgress = fraction;
                                      },
                                      2));
        EXPECT_EQ(lastProgress, 1.0);
        const auto probed = testing::probe(output);
        const auto stream = testing::firstStream(probed, "audio");
        ASSERT_FALSE(stream.is_null());
        EXPECT_EQ(stream["codec_name"], c.codec);
        EXPECT_EQ(stream["sample_rate"], c.sampleRate);
        EXPECT_EQ(stream["channels"], c.channels);
        if (*c.rawBits) {
            EXPECT_EQ(stream.value("bits_per_raw_sample", ""), c.rawBits);
        }
        // The duration arrives as text. Lossy codecs work in whole frames and add padding, and one
        // MP3 frame of 1152 samples is already about 0.026 s at 44.1 kHz, so the length cannot be
        // expected to match exactly.
        EXPECT_NEAR(std::stod(probed["format"]["duration"].get<std::string>()), 1.0, 0.08);
    }
}

TEST_F(AudioOpsTest, SourceMeasuresRateChannelsDepthAndTags) {
    // The outer source measures the file; the inner one is the fixture's helper that builds its
    // path.
    const auto hd = AudioOps::source(source("hd96k.flac"));
    EXPECT_EQ(hd.sampleRate, 96000);
    EXPECT_EQ(hd.channels, 2);
    EXPECT_EQ(hd.bitDepth, 24);
    EXPECT_NEAR(hd.duration, 1.0, 0.01);
    EXPECT_EQ(AudioOps::source(source("plain.wav")).bitDepth, 16);
    // Floating-point samples count as 24 bits, the same depth the float cases above get when
    // converted.
    EXPECT_EQ(AudioOps::source(source("float.wav")).bitDepth, 24);

    const auto tagged = AudioOps::source(source("tagged.mp3"));
    EXPECT_EQ(tagged.tags.title, "Song");
    EXPECT_EQ(tagged.tags.artist, "Band");
    EXPECT_EQ(tagged.tags.album, "Record");
    EXPECT_EQ(tagged.tags.year, "2019");
    ASSERT_TRUE(tagged.tags.artwork.has_value());
    // The second byte of a PNG file is the letter P, which shows that the picture's own bytes were
    // returned.
    EXPECT_EQ(tagged.tags.artwork->at(1), 'P');

    // The depth rule: anything deeper than 16 bits is kept at 24.
    EXPECT_EQ(AudioOps::bitDepth({44100, 2, 20, false}), 24);
    // A depth of 0 is not above 16 and so gives 16.
    EXPECT_EQ(AudioOps::bitDepth({44100, 2, 0, false}), 16);
}

TEST_F(AudioOpsTest, TagsAndCoverSurviveMP3ToM4AAndBack) {
    const auto m4a = m_outputs / "song.m4a";
    ASSERT_TRUE(AudioOps::convert(source("tagged.mp3"), m4a, AudioFormat::M4a, 128, nullptr, {}));
    const auto mp3 = m_outputs / "song.mp3";
    // Takes the M4A just made as its source, so tags and cover pass through writing and reading in
    // both formats, and a loss in either step shows in the final file.
    ASSERT_TRUE(AudioOps::convert(m4a, mp3, AudioFormat::Mp3, 192, nullptr, {}));
    // The fourth byte is the major version of the tag, 3 for ID3v2.3.
    EXPECT_EQ(testing::readFile(mp3).substr(0, 4), std::string("ID3\x03", 4));
    for (const auto& file : {m4a, mp3}) {
        SCOPED_TRACE(file.filename().string());
        const auto probed = testing::probe(file);
        EXPECT_EQ(testing::formatTag(probed, "title"), "Song");
        EXPECT_EQ(testing::formatTag(probed, "artist"), "Band");
        EXPECT_EQ(testing::formatTag(probed, "album"), "Record");
        EXPECT_EQ(testing::formatTag(probed, "date"), "2019");
        // The probe lists a cover as a video stream; the attached_pic flag below is what tells it
        // from a real video.
        const auto cover = testing::firstStream(probed, "video");
        ASSERT_FALSE(cover.is_null());
        EXPECT_EQ(cover["codec_name"], "png");
        EXPECT_EQ(cover["disposition"]["attached_pic"], 1);
    }
    // The lossless formats carry no tags.
    const auto wav = m_outputs / "song.wav";
    ASSERT_TRUE(AudioOps::convert(source("tagged.mp3"), wav, AudioFormat::Wav, 192, nullptr, {}));
    EXPECT_EQ(testing::formatTag(testing::probe(wav), "title"), "");
}

TEST_F(AudioOpsTest, TheSoundOfAVideoBecomesAnMP3) {
    const auto output = m_outputs / "clip.mp3";
    ASSERT_TRUE(AudioOps::convert(source("clip.mp4"), output, AudioFormat::Mp3, 192, nullptr, {}));
    const auto probed = testing::probe(output);
    const auto stream = testing::firstStream(probed, "audio");
    ASSERT_FALSE(stream.is_null());
    EXPECT_EQ(stream["codec_name"], "mp3");
    // The 192 passed to convert is in kilobits per second, and the probe reports bits.
    EXPECT_EQ(stream["bit_rate"], "192000");
    EXPECT_EQ(testing::formatTag(probed, "title"), "Clip");
    // The clip's picture track must not come along, not even as a cover.
    EXPECT_TRUE(testing::firstStream(probed, "video").is_null());
}

TEST_F(AudioOpsTest, FilesWithoutUsableSoundFailWithTheirMessage) {
    // The texts are compared exactly, including the apostrophes: curly in "There’s" and "isn’t",
    // straight in "Couldn't".
    EXPECT_EQ(failureOf(source("silent.mp4"), m_outputs / "a.mp3"), "There’s no sound in this file");
    EXPECT_EQ(failureOf(source("notes.wav"), m_outputs / "b.mp3"),
              "Couldn't read this file (this format isn’t supported)");
    EXPECT_EQ(failureOf(source("missing.wav"), m_outputs / "c.flac", AudioFormat::Flac),
              "Couldn't read this file (No such file or directory)");
    // Each failure must also leave the output folder empty, with no partly written file.
    EXPECT_EQ(m_outputs.entries(), std::vector<std::string>{});
}

TEST_F(AudioOpsTest, AStopPartwayReturnsFalseAndLeavesNothing) {
    for (const AudioFormat format : {AudioFormat::Mp3, AudioFormat::M4a, AudioFormat::Flac, AudioFormat::Wav}) {
        SCOPED_TRACE(std::string(title(format)));
        JobControl control;
        std::atomic<int> reports = 0;
        const auto output = m_outputs / ("long." + std::string(fileExtension(format)));
        // Cancelling from inside the first progress report stops the work at a known point without
        // timing. The count of exactly 1 shows that nothing more is reported after the stop.
        const bool isWritten = AudioOps::convert(source("long.wav"), output, format, 192, &control, [&](double) {
            ++reports;
            control.cancel();
        });
        EXPECT_FALSE(isWritten);
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(m_outputs.entries(), std::vector<std::string>{});
    }
}

TEST_F(AudioOpsTest, APausedJobHoldsStillUntilResumed) {
    for (const AudioFormat format : {AudioFormat::Mp3, AudioFormat::M4a}) {
        SCOPED_TRACE(std::string(title(format)));
        JobControl control;
        // Paused before the worker starts, so that no report can slip out first.
        control.pause();
        std::atomic<int> reports = 0;
        std::atomic<bool> isDone = false;
        const auto output = m_outputs / ("held." + std::string(fileExtension(format)));
        std::thread worker([&] {
            EXPECT_TRUE(AudioOps::convert(source("long.wav"), output, format, 192, &control, [&](double) { ++reports; }));
            isDone = true;
        });
        // Long enough for a conversion that ignored the pause to report or finish, which the two
        // checks below would notice.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(reports, 0);
        EXPECT_FALSE(isDone);
        control.resume();
        worker.join();
        EXPECT_TRUE(std::filesystem::exists(output));
    }
}

}  // namespace quarrix
