// Compress Video and Video to MP4 end to end through the real binary, outputs checked by ffprobe.
#include "support/media_tools.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <regex>


namespace quarrix {

using testing::TempFolder;
using testing::CliRun;
using testing::contains;
using testing::runCli;

namespace {

constexpr const char* Picture = "-f lavfi -i testsrc2=s=160x90:r=30:d=1 ";
constexpr const char* Sound = "-f lavfi -i sine=duration=1 ";

}  // namespace

TEST(VideoTools, CompressVideoNamesTheOutputAndStatesTheSaving) {
    TempFolder temp;
    const std::string rich = "-c:v libx264 -preset ultrafast -b:v 2M -pix_fmt yuv420p -c:a aac";
    ASSERT_TRUE(testing::ffmpeg(std::string(Picture) + Sound + rich, temp / "clip.mp4"));
    ASSERT_TRUE(testing::ffmpeg(std::string(Picture) + Sound + rich, temp / "take.MOV"));

    const CliRun run = runCli({"compress-video", "--resolution", "original", temp / "clip.mp4", temp / "take.MOV"});
    EXPECT_EQ(run.status, 0) << run.out;
    // "2.1 MB → 61 KB · 97% smaller": both sizes, the arrow and the whole-percent saving.
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\\(.+ → .+ · [0-9]+% smaller\\)"))) << run.out;
    const auto probed = testing::probe(temp / "clip-compressed.mp4");
    EXPECT_EQ(testing::firstStream(probed, "video")["codec_name"], "h264");
    EXPECT_EQ(testing::firstStream(probed, "audio")["codec_name"], "aac");
    EXPECT_TRUE(std::filesystem::exists(temp / "take-compressed.mov"));
}

TEST(VideoTools, CompressVideoSkipsAResultThatIsNotSmaller) {
    TempFolder temp;
    // A source of almost no bits: the plan's floor of 200 kbit/s can only make it larger.
    ASSERT_TRUE(testing::ffmpeg(std::string(Picture) + "-c:v libx264 -preset ultrafast -crf 51 -pix_fmt yuv420p",
                                temp / "tiny.mp4"));
    const CliRun run = runCli({"compress-video", temp / "tiny.mp4"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(contains(run.out, "Already as small as it gets at these settings")) << run.out;
    EXPECT_EQ(temp.entries(), std::vector<std::string>{"tiny.mp4"});
}

TEST(VideoTools, VideoToMP4CopiesReencodesOrSkips) {
    TempFolder temp;
    ASSERT_TRUE(testing::ffmpeg(std::string(Picture) + Sound + "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac",
                                temp / "phone.mov"));
    ASSERT_TRUE(testing::ffmpeg(std::string(Picture) + Sound +
                                    "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus",
                                temp / "web.webm"));
    ASSERT_TRUE(testing::ffmpeg(std::string(Picture) + Sound + "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a pcm_s16le",
                                temp / "camera.mov"));
    ASSERT_TRUE(testing::ffmpeg(std::string(Picture) + "-c:v libx264 -preset ultrafast", temp / "movie.MP4"));
    ASSERT_TRUE(testing::ffmpeg(std::string(Sound) + "-c:a aac", temp / "voice.mov"));
    struct Case {
        const char* name;
        std::filesystem::path source;
        const char* message;
        std::filesystem::path output;
    };
    const Case cases[] = {
        {"H.264 and AAC are copied", temp / "phone.mov", "Copied into MP4 · no quality lost", temp / "phone.mp4"},
        {"PCM sound is converted", temp / "camera.mov", "Video copied · sound converted to AAC", temp / "camera.mp4"},
        {"VP9 and Opus are re-encoded", temp / "web.webm", "Re-encoded as H.264", temp / "web.mp4"},
        {"an MP4 is skipped", temp / "movie.MP4", "Already an MP4", {}},
        {"sound only fails", temp / "voice.mov", "There’s no video in this file", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = runCli({"video-to-mp4", c.source});
        EXPECT_TRUE(contains(run.out, c.message)) << run.out;
        if (!c.output.empty()) {
            const auto probed = testing::probe(c.output);
            EXPECT_EQ(testing::firstStream(probed, "video")["codec_name"], "h264");
            EXPECT_EQ(testing::firstStream(probed, "audio")["codec_name"], "aac");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(temp / "movie.mp4"));
    EXPECT_FALSE(std::filesystem::exists(temp / "voice.mp4"));
}

TEST(VideoTools, DamagedVideosFailInsteadOfPassingAsShortOrEmptyCopies) {
    TempFolder temp;
    const auto whole = temp / "sources" / "whole.mkv";
    std::filesystem::create_directories(whole.parent_path());
    ASSERT_TRUE(testing::makeClip(whole, 2));
    // Its header and the start of its first cluster: a length and tracks, but no whole picture.
    const std::string bytes = testing::readFile(whole);
    const size_t cluster = bytes.find("\x1f\x43\xb6\x75");
    ASSERT_NE(cluster, std::string::npos);
    temp.file("header.mkv", bytes.substr(0, cluster + 40));
    testing::cutShort(whole, 0.3, temp / "cut.mkv");
    temp.file("empty.mp4");
    temp.file("noise.mp4", testing::noise(5000));

    struct Case {
        const char* name;
        const char* file;
        const char* message;
    };
    // Video to MP4 skips only a file that reads as an MP4, so the last two fail there as well.
    const Case cases[] = {
        {"no picture decodes", "header.mkv", "✗ header.mkv: Couldn’t read this video (it has no playable frames)"},
        {"cut to a third", "cut.mkv", "✗ cut.mkv: Couldn't read this file (it stopped partway)"},
        {"zero-length MP4", "empty.mp4", "✗ empty.mp4: Couldn’t read this video (this format isn’t supported)"},
        {"random bytes as MP4", "noise.mp4", "✗ noise.mp4: Couldn’t read this video (this format isn’t supported)"},
    };
    for (const char* tool : {"compress-video", "video-to-mp4"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(tool) + ": " + c.name);
            const auto output = temp.folder("out");
            const CliRun run = runCli({tool, "--out", output, temp / c.file});
            EXPECT_EQ(run.status, 2) << run.out;
            EXPECT_TRUE(contains(run.out, c.message)) << run.out;
            EXPECT_TRUE(temp.entries("out").empty());
        }
    }
}

TEST(VideoTools, APictureShorterThanTheFileIsNoFileCutShort) {
    TempFolder temp;
    // Half a second of picture over two seconds of sound: without the sound, the new file is
    // as long as the picture claims to be.
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i testsrc=size=64x48:rate=10:duration=0.5 -f lavfi -i sine=duration=2"
                                " -c:v libx264 -pix_fmt yuv420p -c:a aac",
                                temp / "slides.mkv"));
    const CliRun run = runCli({"compress-video", "--no-audio", "--out", temp.folder("out"), temp / "slides.mkv"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(contains(run.out, "✓ slides.mkv")) << run.out;
}

// An MP4 holds only its own kind of text track: text subtitles are carried over as one, and
// subtitles of pictures (Blu-ray), which it can't hold, are left out with a word, never behind
// "no quality lost".
TEST(VideoTools, VideoToMP4CarriesTextSubtitlesAndSaysWhenItLeavesSomeOut) {
    TempFolder temp;
    const auto clip = temp / "clip.mp4";
    ASSERT_TRUE(testing::makeClip(clip, 2));
    const auto srt = temp.file("words.srt", "1\n00:00:00,200 --> 00:00:00,800\nHello\n\n2\n00:00:01,000 --> 00:00:01,600\nWorld\n");
    // A Blu-ray subtitle stream of one empty display set each at 0 and 1 s.
    const auto pgs = temp.file("pictures.sup", std::string("PG\0\0\0\0\0\0\0\0\x80\0\0PG\0\x01\x5f\x90\0\0\0\0\x80\0\0", 26));
    const auto sources = temp.folder("sources");
    const std::string inputs = "-i " + testing::quoted(clip) + " -i " + testing::quoted(srt) + " -i " + testing::quoted(pgs);
    ASSERT_TRUE(testing::ffmpeg(inputs + " -map 0 -map 1 -c copy -c:s srt", sources / "text.mkv"));
    ASSERT_TRUE(testing::ffmpeg(inputs + " -map 0 -map 1 -map 2 -c copy -c:s:0 srt", sources / "both.mkv"));
    ASSERT_TRUE(testing::ffmpeg(inputs + " -map 0 -map 2 -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus -c:s copy",
                                sources / "web.mkv"));

    const auto output = temp.folder("out");
    const CliRun run = runCli({"video-to-mp4", "--out", output, sources});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(contains(run.out, "text.mkv → " + (output / "text.mp4").string() + "  (Copied into MP4 · no quality lost)"))
        << run.out;
    EXPECT_TRUE(contains(run.out, "both.mkv → " + (output / "both.mp4").string() + "  (Copied into MP4 · subtitles left out)"))
        << run.out;
    EXPECT_TRUE(contains(run.out, "(Re-encoded as H.264 · subtitles left out)")) << run.out;
    for (const char* name : {"text.mp4", "both.mp4"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(testing::firstStream(testing::probe(output / name), "subtitle")["codec_name"], "mov_text");
        const std::string cues = testing::commandOutput("ffmpeg -nostdin -v error -i " + testing::quoted(output / name) +
                                                        " -map 0:s -f srt -");
        // The cues keep their times (read back, the file's start may shift them by a few
        // hundredths, as it does for FFmpeg's own conversion) and their texts.
        EXPECT_TRUE(std::regex_search(cues, std::regex("00:00:00,2\\d\\d --> 00:00:00,8\\d\\d\nHello"))) << cues;
        EXPECT_TRUE(std::regex_search(cues, std::regex("00:00:01,0\\d\\d --> 00:00:01,6\\d\\d\nWorld"))) << cues;
    }
}

// A copy is only lossless when what it copies decodes: a stream with damage in it would carry
// the damage on behind "no quality lost".
TEST(VideoTools, VideoToMP4DoesntCopyAStreamThatDoesntDecode) {
    TempFolder temp;
    const auto whole = temp / "whole.mkv";
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -c:v libx264 -preset ultrafast"
                                " -pix_fmt yuv420p -g 50",
                                whole));
    // Bytes overwritten in the middle of the pictures' data, as a bad sector or transfer leaves them.
    std::string bytes = testing::readFile(whole);
    for (size_t at = bytes.size() / 2; at < bytes.size() / 2 + 64; ++at) bytes[at] = static_cast<char>(at * 37);
    temp.file("damaged.mkv", bytes);
    const CliRun run = runCli({"video-to-mp4", "--out", temp.folder("out"), temp / "damaged.mkv"});
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_TRUE(contains(run.out, "✗ damaged.mkv: Couldn't read this file (it’s damaged)")) << run.out;
    EXPECT_TRUE(temp.entries("out").empty());
    // The whole source still copies.
    const CliRun clean = runCli({"video-to-mp4", "--out", temp.folder("clean"), whole});
    EXPECT_TRUE(contains(clean.out, "(Copied into MP4 · no quality lost)")) << clean.out;
}

// A video whose index went with the end of the file is damaged, not in a format we don't read.
TEST(VideoTools, AVideoCutBeforeItsIndexIsDamaged) {
    TempFolder temp;
    ASSERT_TRUE(testing::makeClip(temp / "whole.mp4", 2));
    ASSERT_TRUE(testing::ffmpeg("-i " + testing::quoted(temp / "whole.mp4") + " -c copy", temp / "whole.mov"));
    testing::cutShort(temp / "whole.mp4", 0.5, temp / "cut.mp4");
    testing::cutShort(temp / "whole.mov", 0.5, temp / "cut.mov");
    for (const char* tool : {"compress-video", "video-to-mp4"}) {
        SCOPED_TRACE(tool);
        const CliRun run = runCli({tool, "--out", temp.folder(std::string("out-") + tool), temp / "cut.mp4", temp / "cut.mov"});
        EXPECT_EQ(run.status, 2) << run.out;
        for (const char* name : {"cut.mp4", "cut.mov"})
            EXPECT_TRUE(contains(run.out, "✗ " + std::string(name) + ": Couldn’t read this video (it’s damaged)")) << run.out;
    }
}

}  // namespace quarrix
