// Convert Audio and Video to MP3 end to end through the real binary, outputs checked by ffprobe.
#include "support/media_tools.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>

namespace quarrix {

using testing::TempFolder;
using testing::CliRun;
using testing::contains;
using testing::runCli;

// A run that must fail its one file with `message` and leave nothing in the output folder.
struct FailingRun {
    const char* name;
    std::vector<std::string> tool;
    const char* file;
    const char* message;
};

void expectEachFails(TempFolder& temp, const std::vector<FailingRun>& runs) {
    for (const FailingRun& c : runs) {
        SCOPED_TRACE(c.name);
        auto arguments = c.tool;
        arguments.insert(arguments.end(), {"--out", temp.folder("out").string(), (temp / c.file).string()});
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_TRUE(contains(run.out, "✗ " + std::string(c.file) + ": " + c.message)) << run.out;
        EXPECT_TRUE(temp.entries("out").empty());
    }
}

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
    const std::vector<std::string> toMP3{"convert-audio", "--audio-format", "mp3"};
    const std::vector<std::string> toFLAC{"convert-audio", "--audio-format", "flac"};
    const std::vector<std::string> toM4A{"convert-audio", "--audio-format", "m4a"};
    const std::vector<FailingRun> cases = {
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
    expectEachFails(temp, cases);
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

namespace {

// Each line the run printed for a file, by the file's name.
std::map<std::string, std::string> linesByFile(const std::string& out) {
    std::map<std::string, std::string> lines;
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);) {
        for (const char* mark : {"✓ ", "✗ ", "– "}) {
            if (line.rfind(mark, 0) != 0) continue;
            const std::string rest = line.substr(std::string(mark).size());
            const size_t end = std::min(rest.find(": "), rest.find(" → "));
            lines[rest.substr(0, end)] = line;
        }
    }
    return lines;
}

}  // namespace

// A sound cut short fails however much of it is left: its container states the length to the
// sample (AIFF's frame count, WAV's data size, FLAC's sample count, an MP3's frame count), and
// an Ogg stream lacks the page that would close it.
TEST(AudioTools, SoundCutShortFailsHoweverLittleIsMissing) {
    TempFolder temp;
    const auto sources = temp.folder("sources");
    const auto cut = temp.folder("cut");
    struct Format {
        std::string extension;
        std::string codec;
        int rate;
    };
    const Format formats[] = {{"aiff", "", 44100},     {"wav", "", 44100},  {"flac", "", 44100},
                              {"ogg", "-c:a libvorbis", 44100}, {"opus", "-c:a libopus", 48000}, {"mp3", "", 44100}};
    std::vector<std::string> names;
    for (const auto& [extension, codec, rate] : formats) {
        const auto whole = sources / ("tone." + extension);
        ASSERT_FALSE(testing::makeTone(whole, rate, 2, codec, 2).empty()) << extension;
        for (const int percent : {60, 97}) {
            const std::string name = "cut" + std::to_string(percent) + "." + extension;
            testing::cutShort(whole, percent / 100.0, cut / name);
            names.push_back(name);
        }
    }
    constexpr const char* CutShort = "Couldn't read this file (it stopped partway)";
    // M4A goes through the full engine and its pump; MP3 takes WAV and FLAC on the plain path
    // (an MP3 is already one); the video follows the sound.
    const std::vector<std::vector<std::string>> tools = {
        {"convert-audio", "--audio-format", "m4a"}, {"convert-audio", "--audio-format", "mp3"}, {"audio-to-mp4"}};
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.back());
        auto arguments = tool;
        const auto output = temp.folder("out-" + tool.back());
        arguments.insert(arguments.end(), {"--out", output.string(), cut.string()});
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.status, 2) << run.out;
        const auto lines = linesByFile(run.out);
        for (const auto& name : names) {
            if (tool.back() == "mp3" && name.ends_with(".mp3")) continue;
            SCOPED_TRACE(name);
            ASSERT_TRUE(lines.contains(name)) << run.out;
            EXPECT_EQ(lines.at(name), "✗ " + name + ": " + CutShort);
        }
        EXPECT_TRUE(std::filesystem::is_empty(output));
    }
    // The whole sources still convert.
    const CliRun whole = runCli({"audio-to-mp4", "--out", temp.folder("whole").string(), sources.string()});
    EXPECT_EQ(whole.status, 0) << whole.out;
}

// Two changed header bytes make a three-second FLAC claim eight hours: the video follows the
// sound decoded, so the run ends within seconds, as a failure, rather than writing hours of it.
TEST(AudioTools, AHeaderClaimingHoursFailsWithinSeconds) {
    TempFolder temp;
    const auto source = testing::makeTone(temp / "claims.flac", 44100, 1, "", 3);
    ASSERT_FALSE(source.empty());
    std::string bytes = testing::readFile(source);
    // STREAMINFO follows "fLaC" and its block header; its 36-bit sample count ends at byte 25.
    ASSERT_EQ(bytes.substr(0, 4), "fLaC");
    ASSERT_EQ(static_cast<unsigned char>(bytes[22]), 0);
    bytes[22] = '\x4b';  // 0x4B0204CC samples: 7.9 hours at 44.1 kHz
    std::ofstream(source, std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_GT(std::stod(testing::probe(source)["format"]["duration"].get<std::string>()), 7 * 3600);

    for (const std::vector<std::string>& tool :
         {std::vector<std::string>{"audio-to-mp4"}, {"convert-audio", "--audio-format", "m4a"},
          {"convert-audio", "--audio-format", "mp3"}}) {
        SCOPED_TRACE(tool.back());
        auto arguments = tool;
        const auto output = temp.folder("out-" + tool.back());
        arguments.insert(arguments.end(), {"--out", output.string(), source.string()});
        // A generous limit for a loaded machine; the hours the header claims would take far longer.
        const auto started = std::chrono::steady_clock::now();
        const CliRun run = runCli(arguments, "timeout 240");
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(240));
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_TRUE(contains(run.out, "✗ claims.flac: Couldn't read this file (it stopped partway)")) << run.out;
        EXPECT_TRUE(std::filesystem::is_empty(output));
    }
}

// What is wrong with a source that can't be read is named: damaged data of a format we know, a
// file cut off inside its opening tag, or a format we don't read at all. Sound the decoder refused
// in part fails as damaged even though it runs its whole length: it has a gap where the damage was.
TEST(AudioTools, ASourceThatCantBeReadSaysWhy) {
    TempFolder temp;
    const auto sources = temp.folder("sources");
    ASSERT_FALSE(testing::makeTone(sources / "song.m4a", 44100, 2, "-c:a aac", 2).empty());
    ASSERT_TRUE(testing::makeClip(sources / "clip.mp4", 2));
    // Written as they are by default, with the index after the media: cut, the index is gone.
    testing::cutShort(sources / "song.m4a", 0.5, temp / "cut.m4a");
    testing::cutShort(sources / "clip.mp4", 0.5, temp / "cut.mp4");
    // An ID3 tag stating 40000 bytes, of which the file holds the first 3000.
    temp.file("tag-cut.mp3", std::string("ID3\x03\x00\x00\x00\x02\x38\x40", 10) + std::string(3000, 'A'));
    temp.file("noise.m4a", testing::noise(5000));
    // Bytes overwritten in the middle of the sound, as a bad sector or transfer leaves them.
    std::string bytes = testing::readFile(sources / "song.m4a");
    for (size_t at = bytes.size() / 2; at < bytes.size() / 2 + 16; ++at) bytes[at] = static_cast<char>(at * 37);
    temp.file("overwritten.m4a", bytes);
    ASSERT_FALSE(testing::makeTone(sources / "song.flac", 44100, 2, "", 2).empty());
    bytes = testing::readFile(sources / "song.flac");
    for (size_t at = bytes.size() / 2; at < bytes.size() / 2 + 16; ++at) bytes[at] = static_cast<char>(at * 37);
    temp.file("overwritten.flac", bytes);

    const std::vector<std::string> toWAV{"convert-audio", "--audio-format", "wav"};
    const std::vector<FailingRun> cases = {
        {"an M4A cut in half", toWAV, "cut.m4a", "Couldn't read this file (it’s damaged)"},
        {"an M4A cut in half, as a video", {"audio-to-mp4"}, "cut.m4a", "Couldn't read this file (it’s damaged)"},
        {"the sound of an MP4 cut in half", {"video-to-mp3"}, "cut.mp4", "Couldn't read this file (it’s damaged)"},
        {"an MP3 cut inside its tag", toWAV, "tag-cut.mp3", "Couldn't read this file (it stopped partway)"},
        {"random bytes", toWAV, "noise.m4a", "Couldn't read this file (this format isn’t supported)"},
        {"an M4A overwritten in its middle", toWAV, "overwritten.m4a", "Couldn't read this file (it’s damaged)"},
        {"the same, as a video", {"audio-to-mp4"}, "overwritten.m4a", "Couldn't read this file (it’s damaged)"},
        // A FLAC frame whose checksum fails would decode to noise unchecked; checked, it is
        // dropped, and the sound falls short of the length the file states.
        {"a FLAC overwritten in its middle", {"convert-audio", "--audio-format", "m4a"}, "overwritten.flac",
         "Couldn't read this file (it stopped partway)"},
        {"the same, as a video", {"audio-to-mp4"}, "overwritten.flac", "Couldn't read this file (it stopped partway)"},
    };
    expectEachFails(temp, cases);
}

// A write the system refuses names the file it couldn't save, as the other tools do; a file
// size limit of 1 KiB stands in for a full disk.
TEST(AudioTools, AFullDiskNamesTheFileItCouldntSave) {
    TempFolder temp;
    const auto wav = testing::makeTone(temp / "tone.wav", 44100, 2, "", 1);
    const auto mp3 = testing::makeTone(temp / "song.mp3", 44100, 2, "", 1);
    ASSERT_FALSE(wav.empty());
    ASSERT_FALSE(mp3.empty());
    struct Case {
        const char* name;
        std::string tool;
        std::filesystem::path source;
        const char* message;
    };
    const Case cases[] = {
        {"FLAC on the plain path", "convert-audio --audio-format flac", wav, "✗ tone.wav: Couldn’t save “tone.flac” (File too large)."},
        {"MP3", "convert-audio --audio-format mp3", wav, "✗ tone.wav: Couldn’t save “tone.mp3” (File too large)."},
        {"WAV through FFmpeg", "convert-audio --audio-format wav", mp3, "✗ song.mp3: Couldn’t save “song.wav” (File too large)."},
        {"an MP4", "audio-to-mp4 --picture none", mp3, "✗ song.mp3: Couldn’t save “song.mp4” (File too large)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto output = temp.folder(std::string("out ") + c.name);
        const std::string command = "ulimit -f 1; trap '' XFSZ; " + testing::shellQuoted(QUARRIX_BINARY) + " --cli " +
                                    c.tool + " --out " + testing::quoted(output) + " " + testing::quoted(c.source) +
                                    " 2>/dev/null </dev/null";
        const std::string out = testing::commandOutput("bash -c " + testing::shellQuoted(command));
        EXPECT_TRUE(contains(out, c.message)) << out;
        EXPECT_TRUE(std::filesystem::is_empty(output));
    }
}

}  // namespace quarrix
