/*
 * Runs VideoOps on real one-second clips that ffmpeg generates in a temporary folder, then
 * inspects the outputs with ffprobe. The tests cover reading a clip's facts, compressing,
 * converting to MP4 with or without reencoding, and carrying rotation and HDR through. Each test
 * makes its own source, so none depends on another's files. The tools ffmpeg and ffprobe must be
 * installed, and the rotation test needs exiftool too.
 */
#include "convert/media/video/video_ops.h"

#include "catalog/video_error.h"
#include "tests/support/media_tools.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace quarrix {
namespace {

using testing::TempFolder;
using testing::ffmpeg;
using testing::firstStream;
using testing::probe;
using testing::quoted;

// These fragments are joined into one command line, so each ends in a space. The picture gives 30
// frames of 160×90.
constexpr const char* Picture = "-f lavfi -i testsrc2=s=160x90:r=30:d=1 ";
constexpr const char* Sound = "-f lavfi -i sine=frequency=440:duration=1 -ac 2 ";

// EXPECT is used because ASSERT can't return from a function that gives a value. The path comes
// back even if ffmpeg failed, and the caller then fails on the absent file.
std::filesystem::path makeClip(const TempFolder& folder, const std::string& name, const std::string& codecs) {
    const auto path = folder / name;
    EXPECT_TRUE(ffmpeg(std::string(Picture) + Sound + codecs, path)) << name;
    return path;
}

// H.264 with AAC is the pair that convertToMP4 is expected to copy without reencoding.
std::filesystem::path makeH264Mov(const TempFolder& folder, const std::string& name = "clip.mov") {
    return makeClip(folder, name, "-c:v libx264 -preset ultrafast -b:v 2M -pix_fmt yuv420p -c:a aac -b:a 128k");
}

// Collects standard output only. A command that can't start gives an empty string and the exit
// status is dropped, so a caller comparing two results must also check that one isn't empty.
std::string run(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, count);
        ::pclose(pipe);
    }
    return text;
}

// The MD5 of every packet of one kind of stream ("v", "a"), in file order.
std::string packetHashes(const std::filesystem::path& file, const char* kind) {
    // The hashes cover the compressed data, not the decoded picture, so equal lists mean the
    // packets were copied into the new container, while a reencode would change them.
    return run(std::string("ffprobe -v error -select_streams ") + kind +
               " -show_entries packet=data_hash -show_data_hash md5 -of csv=p=0 " + quoted(file));
}

// The display rotation of the first video stream, as ffprobe states it ("-90"); empty when none.
std::string rotation(const std::filesystem::path& file) {
    std::string text =
        run("ffprobe -v error -select_streams v:0 -show_entries stream_side_data=rotation -of csv=p=0 " + quoted(file));
    // ffprobe ends its line with a newline, which would break the comparison with "-90". The cast
    // is needed because isspace is undefined for negative char values.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
               text.end());
    return text;
}

TEST(VideoInspect, FactsOfAClip) {
    TempFolder folder;
    const auto clip = makeH264Mov(folder);
    const VideoInfo info = VideoOps::inspect(clip);
    EXPECT_NEAR(info.duration, 1.0, 0.1);
    EXPECT_EQ(info.naturalSize, (VideoSize{160, 90}));
    EXPECT_FALSE(info.isQuarterTurned);
    // The tolerances allow for rates and durations that come from container timestamps; the size
    // in pixels must match exactly.
    EXPECT_NEAR(info.frameRate, 30, 0.01);
    EXPECT_GT(info.videoBitrate, 0);
    EXPECT_EQ(info.audioChannels, 2);
    EXPECT_EQ(info.fileSize, int64_t(std::filesystem::file_size(clip)));
    EXPECT_FALSE(info.isHDR);
}

TEST(VideoInspect, Failures) {
    TempFolder folder;
    const auto text = folder.file("notes.mp4", "not a video at all");
    const auto song = testing::makeTone(folder / "song.m4a", 44100, 2, "-c:a aac");
    // This path is never created, so the last case reaches the system's own error text.
    const auto missing = folder / "missing.mov";
    struct Case {
        const char* name;
        std::filesystem::path file;
        VideoError::Kind kind;
        std::string message;
    };
    const Case cases[] = {
        {"not a media file", text, VideoError::Kind::Unreadable, "Couldn’t read this video (this format isn’t supported)"},
        {"sound only", song, VideoError::Kind::NoVideo, "There’s no video in this file"},
        {"missing", missing, VideoError::Kind::Unreadable, "Couldn’t read this video (No such file or directory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            VideoOps::inspect(c.file);
            // Without this line a call that throws nothing would pass the case silently.
            ADD_FAILURE() << "no error";
        } catch (const VideoError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(VideoCompress, ReencodesByThePlanWithSound) {
    TempFolder folder;
    const auto clip = makeH264Mov(folder);
    ToolOptions options;
    // A low quality at the original size makes the output smaller while the width and height
    // checks below still hold.
    options.setVideo(0.3, VideoResolution::Original);
    double lastProgress = 0;
    const auto output = folder / "clip-compressed.mov";
    ASSERT_TRUE(VideoOps::compress(clip, output, options, nullptr, [&](double f) { lastProgress = f; }, 2));
    // The callback keeps just the latest value, so this shows that the last report is exactly 1.0,
    // with no rounding allowed.
    EXPECT_EQ(lastProgress, 1.0);
    EXPECT_LT(std::filesystem::file_size(output), std::filesystem::file_size(clip));
    const auto probed = probe(output);
    // ffprobe names the whole family, "mov,mp4,m4a,...", for MOV and MP4 alike, so the first three
    // letters show the family and not which of the two was written.
    EXPECT_EQ(probed["format"]["format_name"].get<std::string>().substr(0, 3), "mov");
    const auto video = firstStream(probed, "video");
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["profile"], "High");
    EXPECT_EQ(video["width"], 160);
    EXPECT_EQ(video["height"], 90);
    // A missing field reads as an empty string here and fails the comparison instead of throwing.
    EXPECT_EQ(video.value("color_primaries", ""), "bt709");
    const auto sound = firstStream(probed, "audio");
    EXPECT_EQ(sound["codec_name"], "aac");
    // ffmpeg's sine source runs at 44100 Hz by default, so the sound must have been resampled.
    EXPECT_EQ(sound["sample_rate"], "48000");

    // The same options are used again with only the sound switched off. The empty progress
    // callback must be accepted, and a null stream means the output has no sound track.
    options.videoKeepAudio = false;
    ASSERT_TRUE(VideoOps::compress(clip, folder / "silent.mp4", options, nullptr, {}, 1));
    EXPECT_TRUE(firstStream(probe(folder / "silent.mp4"), "audio").is_null());
}

TEST(VideoCompress, StopReturnsAtOnceAndLeavesNothing) {
    TempFolder folder;
    const auto clip = makeH264Mov(folder);
    JobControl control;
    // Cancelling from inside the progress callback stops a job that is already under way. If
    // progress were never reported, the job would finish and the next check would fail.
    const bool isFinished = VideoOps::compress(clip, folder / "clip-compressed.mov", ToolOptions{}, &control,
                                               [&](double) { control.cancel(); });
    EXPECT_FALSE(isFinished);
    // Only the source may remain: a partly written output would show up in this list.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"clip.mov"});
}

TEST(VideoToMP4, CopiesH264AndAACPacketForPacket) {
    TempFolder folder;
    const auto clip = makeH264Mov(folder);
    const auto output = folder / "clip.mp4";
    const auto outcome = VideoOps::convertToMP4(clip, output, ToolOptions{}, nullptr, {});
    // The second flag tells whether the video was copied and the third whether the sound was. The
    // later tests expect false where a track had to be encoded again.
    EXPECT_EQ(outcome, (VideoOps::Outcome{true, true, true, VideoCodec::H264}));
    EXPECT_EQ(probe(output)["format"]["format_name"], "mov,mp4,m4a,3gp,3g2,mj2");
    // Two failed ffprobe runs would both give empty text and compare equal, so the source's hashes
    // are checked first.
    EXPECT_FALSE(packetHashes(clip, "v").empty());
    EXPECT_EQ(packetHashes(output, "v"), packetHashes(clip, "v"));
    EXPECT_EQ(packetHashes(output, "a"), packetHashes(clip, "a"));
}

TEST(VideoToMP4, ReencodesVP9AndOpus) {
    TempFolder folder;
    const auto clip = makeClip(folder, "clip.webm", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus");
    const auto output = folder / "clip.mp4";
    const auto outcome = VideoOps::convertToMP4(clip, output, ToolOptions{}, nullptr, {});
    EXPECT_EQ(outcome, (VideoOps::Outcome{true, false, false, VideoCodec::H264}));
    const auto probed = probe(output);
    EXPECT_EQ(firstStream(probed, "video")["codec_name"], "h264");
    EXPECT_EQ(firstStream(probed, "audio")["codec_name"], "aac");
}

TEST(VideoToMP4, TwoSoundTracksAreMixedIntoOneAAC) {
    TempFolder folder;
    const auto clip = folder / "two.mov";
    // By default ffmpeg picks one sound stream, so the explicit maps are what put both into the
    // file.
    ASSERT_TRUE(ffmpeg(std::string(Picture) + Sound + Sound +
                           "-map 0 -map 1 -map 2 -c:v libx264 -preset ultrafast -c:a aac",
                       clip));
    const auto outcome = VideoOps::convertToMP4(clip, folder / "two.mp4", ToolOptions{}, nullptr, {});
    // Mixing needs decoded samples, so the sound is encoded again while the H.264 video is still
    // copied.
    EXPECT_EQ(outcome, (VideoOps::Outcome{true, true, false, VideoCodec::H264}));
    const auto probed = probe(folder / "two.mp4");
    int soundTracks = 0;
    for (const auto& stream : probed["streams"]) soundTracks += stream["codec_type"] == "audio";
    EXPECT_EQ(soundTracks, 1);
}

TEST(VideoRotation, KeptWhenCopiedAndWhenReencoded) {
    TempFolder folder;
    const auto clip = makeH264Mov(folder, "phone.mov");
    // The tool writes the rotation into the container without touching the video packets. Its 90
    // is read back by ffprobe as -90, because the two count in opposite directions.
    ASSERT_EQ(std::system(("exiftool -q -overwrite_original -Rotation=90 " + quoted(clip)).c_str()), 0);
    ASSERT_EQ(rotation(clip), "-90");
    EXPECT_TRUE(VideoOps::inspect(clip).isQuarterTurned);

    // Copied packets hold the picture unturned, so the rotation has to be written into the new
    // container; losing it would show the clip on its side.
    ASSERT_TRUE(VideoOps::convertToMP4(clip, folder / "phone.mp4", ToolOptions{}, nullptr, {}).copiedVideo);
    EXPECT_EQ(rotation(folder / "phone.mp4"), "-90");

    ASSERT_TRUE(VideoOps::compress(clip, folder / "phone-compressed.mov", ToolOptions{}, nullptr, {}));
    EXPECT_EQ(rotation(folder / "phone-compressed.mov"), "-90");
    const auto video = firstStream(probe(folder / "phone-compressed.mov"), "video");
    EXPECT_EQ(video["width"], 160);  // stored orientation, turned by the player
}

TEST(VideoHDR, KeptAsHEVCMain10OrMappedToBT709) {
    TempFolder folder;
    const auto clip = folder / "hdr.mp4";
    // The colour description is given twice: to x265 for the video stream and to ffmpeg for the
    // output's own fields. The clip has ten-bit samples, the PQ transfer curve and no sound.
    ASSERT_TRUE(ffmpeg(std::string(Picture) +
                           "-c:v libx265 -pix_fmt yuv420p10le -x265-params "
                           "log-level=none:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc "
                           "-color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc -tag:v hvc1",
                       clip));
    // If the source weren't recognised as HDR, the cases below would test an ordinary clip.
    ASSERT_TRUE(VideoOps::inspect(clip).isHDR);
    struct Case {
        const char* name;
        VideoCodec codec;
        const char* codecName;
        const char* pixelFormat;
        const char* primaries;
        const char* transfer;
    };
    const Case cases[] = {
        {"HEVC keeps HDR", VideoCodec::Hevc, "hevc", "yuv420p10le", "bt2020", "smpte2084"},
        {"H.264 maps to BT.709", VideoCodec::H264, "h264", "yuv420p", "bt709", "bt709"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Where no HEVC encoder is available this case is skipped, and only the H.264 mapping is
        // tested.
        if (c.codec == VideoCodec::Hevc && !VideoOps::hevcAvailable()) continue;
        ToolOptions options;
        options.videoCodec = c.codec;
        const auto output = folder / (std::string(c.codecName) + ".mp4");
        ASSERT_TRUE(VideoOps::compress(clip, output, options, nullptr, {}));
        const auto video = firstStream(probe(output), "video");
        EXPECT_EQ(video["codec_name"], c.codecName);
        // Keeping HDR needs ten bits per sample; the BT.709 version drops to eight.
        EXPECT_EQ(video["pix_fmt"], c.pixelFormat);
        EXPECT_EQ(video.value("color_primaries", ""), c.primaries);
        EXPECT_EQ(video.value("color_transfer", ""), c.transfer);
        if (c.codec == VideoCodec::Hevc) {
            EXPECT_EQ(video["profile"], "Main 10");
            EXPECT_EQ(video["codec_tag_string"], "hvc1");
        }
    }
}

}  // namespace
}  // namespace quarrix
