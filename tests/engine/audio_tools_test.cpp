// Convert Audio and Video to MP3 end to end through the real binary, outputs checked by ffprobe.
#include "support/media_tools.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>


namespace quarrix {

using testing::TempFolder;
using testing::CliRun;
using testing::contains;
using testing::runCli;

TEST(AudioTools, ConvertAudioWritesEachFormatWithItsMessage) {
    TempFolder temp;
    const auto wav = testing::makeTone(temp / "song.wav", 22050, 1);
    const auto mp3 = testing::makeTone(temp / "tune.mp3", 44100, 2, "-c:a libmp3lame");
    ASSERT_FALSE(wav.empty());
    ASSERT_FALSE(mp3.empty());
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* message;
        std::filesystem::path output;
        const char* codec;
        const char* sampleRate;
    };
    const Case cases[] = {
        {"MP3 at 256", {"convert-audio", "--audio-format", "mp3", "--bitrate", "256", wav}, "(MP3 · 256 kbps)",
         temp / "song.mp3", "mp3", "44100"},
        {"M4A at the default rate", {"convert-audio", "--audio-format", "m4a", wav}, "(M4A (AAC) · 192 kbps)",
         temp / "song.m4a", "aac", "44100"},
        {"FLAC names only the format", {"convert-audio", "--audio-format", "flac", mp3}, "(FLAC)",
         temp / "tune.flac", "flac", "44100"},
        {"AIFF", {"convert-audio", "--audio-format", "aiff", mp3}, "(AIFF)", temp / "tune.aiff", "pcm_s16be", "44100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_TRUE(contains(run.out, c.message)) << run.out;
        const auto stream = testing::firstStream(testing::probe(c.output), "audio");
        ASSERT_FALSE(stream.is_null());
        EXPECT_EQ(stream["codec_name"], c.codec);
        EXPECT_EQ(stream["sample_rate"], c.sampleRate);
    }
}

TEST(AudioTools, ASourceAlreadyInTheFormatIsSkipped) {
    TempFolder temp;
    ASSERT_FALSE(testing::makeTone(temp / "song.aif", 44100, 1).empty());
    ASSERT_FALSE(testing::makeTone(temp / "take.wav", 44100, 1).empty());
    const CliRun aiff = runCli({"convert-audio", "--audio-format", "aiff", temp / "song.aif"});
    EXPECT_EQ(aiff.status, 0);
    EXPECT_TRUE(contains(aiff.out, "Already AIFF")) << aiff.out;
    const CliRun wav = runCli({"convert-audio", "--audio-format", "wav", temp / "take.wav"});
    EXPECT_TRUE(contains(wav.out, "Already WAV")) << wav.out;
    EXPECT_EQ(temp.entries(), (std::vector<std::string>{"song.aif", "take.wav"}));
}

TEST(AudioTools, VideoToMP3KeepsTheTitleAndReportsASilentVideo) {
    TempFolder temp;
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i testsrc=size=64x48:rate=10:duration=1 -f lavfi -i sine=duration=1"
                                " -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest -metadata title=Clip",
                                temp / "clip.mp4"));
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i testsrc=size=64x48:rate=10:duration=1 -c:v libx264 -pix_fmt yuv420p",
                                temp / "quiet.mp4"));
    const CliRun clip = runCli({"video-to-mp3", temp / "clip.mp4"});
    EXPECT_EQ(clip.status, 0);
    EXPECT_TRUE(contains(clip.out, "(MP3 · 192 kbps)")) << clip.out;
    const auto probed = testing::probe(temp / "clip.mp3");
    EXPECT_EQ(testing::firstStream(probed, "audio")["bit_rate"], "192000");
    EXPECT_EQ(testing::formatTag(probed, "title"), "Clip");

    const CliRun quiet = runCli({"video-to-mp3", temp / "quiet.mp4"});
    EXPECT_EQ(quiet.status, 2);
    EXPECT_TRUE(contains(quiet.out, "There’s no sound in this file")) << quiet.out;
    EXPECT_FALSE(std::filesystem::exists(temp / "quiet.mp3"));
}

TEST(AudioTools, DamagedSoundEndsAsOneFailedLineNeverAsASkipOrAShortCopy) {
    TempFolder temp;
    const auto sources = temp.folder("sources");
    const auto whole = testing::makeTone(sources / "whole.flac", 44100, 1, "", 2);
    const auto clip = sources / "clip.mkv";
    ASSERT_FALSE(whole.empty());
    ASSERT_TRUE(testing::makeClip(clip, 2));
    temp.file("empty.mp3");
    temp.file("empty.flac");
    temp.file("noise.mp3", testing::noise(5000));
    temp.file("noise.flac", testing::noise(5000));
    testing::cutShort(whole, 0.3, temp / "cut.flac");
    testing::cutShort(clip, 0.3, temp / "cut.mkv");
    // Each header states 3 s; a tenth of the bytes remain.
    for (const char* name : {"tone.wav", "tone.aiff", "tone.mp3"}) {
        ASSERT_FALSE(testing::makeTone(sources / name, 44100, 2, "", 3).empty()) << name;
        testing::cutShort(sources / name, 0.1, temp / ("cut" + std::filesystem::path(name).extension().string()));
    }

    constexpr const char* Unsupported = "Couldn't read this file (this format isn’t supported)";
    constexpr const char* CutShort = "Couldn't read this file (it stopped partway)";
    struct Case {
        const char* name;
        std::vector<std::string> tool;
        const char* file;
        const char* message;
    };
    const std::vector<std::string> toMP3{"convert-audio", "--audio-format", "mp3"};
    const std::vector<std::string> toFLAC{"convert-audio", "--audio-format", "flac"};
    const std::vector<std::string> toM4A{"convert-audio", "--audio-format", "m4a"};
    const Case cases[] = {
        {"zero-length MP3 is not already MP3", toMP3, "empty.mp3", Unsupported},
        {"zero-length FLAC is not already FLAC", toFLAC, "empty.flac", Unsupported},
        {"random bytes as MP3", toMP3, "noise.mp3", Unsupported},
        {"random bytes as FLAC, converted", toM4A, "noise.flac", Unsupported},
        {"zero-length FLAC, converted", toMP3, "empty.flac", Unsupported},
        {"FLAC cut to a third", toMP3, "cut.flac", CutShort},
        {"FLAC cut to a third, pumped", toM4A, "cut.flac", CutShort},
        {"video cut to a third", {"video-to-mp3"}, "cut.mkv", CutShort},
        {"WAV cut to a tenth", toMP3, "cut.wav", CutShort},
        {"WAV cut to a tenth, pumped", toM4A, "cut.wav", CutShort},
        {"AIFF cut to a tenth", toMP3, "cut.aiff", CutShort},
        {"WAV cut to a tenth, as a video", {"audio-to-mp4"}, "cut.wav", CutShort},
        {"AIFF cut to a tenth, as a video", {"audio-to-mp4"}, "cut.aiff", CutShort},
        {"MP3 cut to a tenth, as a video", {"audio-to-mp4"}, "cut.mp3", CutShort},
        {"FLAC cut to a third, as a video", {"audio-to-mp4"}, "cut.flac", CutShort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto arguments = c.tool;
        arguments.insert(arguments.end(), {"--out", temp.folder("out").string(), (temp / c.file).string()});
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_TRUE(contains(run.out, "✗ " + std::string(c.file) + ": " + c.message)) << run.out;
        EXPECT_TRUE(temp.entries("out").empty());
    }
}

TEST(AudioTools, TheLibrarysOwnWordsReachOnlyTheDebugLog) {
    TempFolder temp;
    const auto noise = temp.file("noise.wav", testing::noise(5000));
    const std::string command = testing::shellQuoted(QUARRIX_BINARY) + " --cli convert-audio --out " +
                                testing::quoted(temp.folder("out")) + " " + testing::quoted(noise);
    const std::string quiet = testing::commandOutput(command + " 2>&1");
    const std::string debug = testing::commandOutput("QUARRIX_DEBUG=1 " + command + " 2>&1");
    for (const std::string* output : {&quiet, &debug})
        EXPECT_TRUE(contains(*output, "✗ noise.wav: Couldn't read this file (this format isn’t supported)")) << *output;
    EXPECT_FALSE(contains(quiet, "quarrix debug (media)")) << quiet;
    // Which step failed on which file, in FFmpeg's words.
    EXPECT_TRUE(contains(debug, "quarrix debug (media): opening " + noise.string() + ": ")) << debug;
}

TEST(AudioTools, ASoundShorterThanItsPictureIsNoFileCutShort) {
    TempFolder temp;
    // The sound stops after half a second of two: its own track says so, in both containers.
    for (const char* name : {"talk.mkv", "talk.mp4"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(testing::ffmpeg("-f lavfi -i testsrc=size=64x48:rate=10:duration=2 -f lavfi -i sine=duration=0.5"
                                    " -c:v libx264 -pix_fmt yuv420p -c:a aac",
                                    temp / name));
        const CliRun run = runCli({"video-to-mp3", "--out", temp.folder(name + std::string(" out")), temp / name});
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_TRUE(contains(run.out, "(MP3 · 192 kbps)")) << run.out;
    }
}

}  // namespace quarrix
