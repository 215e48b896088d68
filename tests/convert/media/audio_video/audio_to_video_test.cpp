// Sound to MP4 with a still picture: frame sizes, the pictures, and the written file as ffprobe
// sees it.
#include "convert/media/audio_video/audio_to_video.h"

#include "catalog/media_error.h"
#include "support/media_tools.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

namespace quarrix {

using AudioOps::FrameSize;
using testing::probeLines;
using testing::TempFolder;

// stillFrameSize works in two steps: a short side under 720 is scaled up to 720, then a long side
// over 1920 is scaled back to 1920. Evening and the floor of 16 come on top of that.
TEST(AudioToVideo, FrameSizesStayWithinTheirLimits) {
    struct Case {
        const char* name;
        int width, height;
        FrameSize expected;
    };
    // 600 × 400 grows by 1.8 to 1080 × 720. 4000 × 100 is held by its long side instead, shrinking
    // by 0.48 to 1920 × 48. 1001 × 801 lies within both limits and only loses a pixel each way,
    // since 4:2:0 video needs even sides.
    const Case cases[] = {
        {"the black picture keeps its size", 1280, 720, {1280, 720}},
        {"a large square is reduced", 3000, 3000, {1920, 1920}},
        {"a small square is enlarged", 500, 500, {720, 720}},
        {"the short side reaches 720", 600, 400, {1080, 720}},
        {"the long side stops at 1920", 4000, 100, {1920, 48}},
        {"a single pixel", 1, 1, {720, 720}},
        {"a side under 16 is raised", 1920, 10, {1920, 16}},
        {"odd sides become even", 1001, 801, {1000, 800}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AudioOps::stillFrameSize(c.width, c.height), c.expected);
    }
}

// Both loaders answer with an empty optional when there is no usable picture, so a caller can go
// on without one instead of catching an error.
TEST(AudioToVideo, PicturesLoadUprightOrNotAtAll) {
    TempFolder temp;
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i color=red:s=40x20 -frames:v 1", temp / "wide.jpg"));
    // The two maps put sound and picture into one MP3, and the attached_pic mark makes the picture
    // a cover. It is 30 wide against the JPEG's 40, so the width checks below can tell the two
    // apart.
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i sine=duration=0.3 -f lavfi -i color=red:s=30x10:d=0.1 -map 0 -map 1 "
                                "-frames:v 1 -c:v png -disposition:v attached_pic",
                                temp / "covered.mp3"));
    ASSERT_FALSE(testing::makeTone(temp / "plain.mp3", 44100, 2, "", 0.3).empty());
    // A correct PNG signature with nothing decodable behind it: recognising the file type alone
    // must not count as loading the picture.
    std::ofstream(temp / "broken.png", std::ios::binary) << "\x89PNG\r\n\x1A\n broken";

    const auto wide = AudioOps::image(temp / "wide.jpg");
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width(), 40);
    const auto cover = AudioOps::coverArt(temp / "covered.mp3");
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->width(), 30);
    EXPECT_FALSE(AudioOps::coverArt(temp / "plain.mp3"));
    EXPECT_FALSE(AudioOps::image(temp / "broken.png"));
    EXPECT_FALSE(AudioOps::image(temp / "missing.png"));
    EXPECT_EQ(AudioOps::blackPicture().width(), 1280);
    EXPECT_EQ(AudioOps::blackPicture().height(), 720);
}

// Six channels at 96000 Hz must come out as stereo at 48000 Hz, and the 500 × 500 cover as 720 ×
// 720.
TEST(AudioToVideo, SoundFirstThenAStillFrameEverySecondUntilTheSoundEnds) {
    TempFolder temp;
    ASSERT_FALSE(testing::makeTone(temp / "song.wav", 96000, 6, "", 2.5).empty());
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i color=blue:s=500x500 -frames:v 1", temp / "cover.png"));
    const auto output = temp / "song.mp4";
    ASSERT_TRUE(AudioOps::audioToVideo(temp / "song.wav", output, AudioOps::image(temp / "cover.png"), 192, nullptr,
                                       nullptr));
    // ffprobe lists the streams in file order, so this also fixes the sound as the first stream.
    EXPECT_EQ(probeLines("-show_entries stream=codec_type,codec_name", output),
              (std::vector<std::string>{"aac,audio", "h264,video"}));
    EXPECT_EQ(probeLines("-select_streams a -show_entries stream=sample_rate,channels", output),
              std::vector<std::string>{"48000,2"});
    EXPECT_EQ(probeLines("-select_streams v -show_entries stream=width,height", output),
              std::vector<std::string>{"720,720"});
    // 2.5 seconds of sound need pictures at 0, 1 and 2 seconds; a fourth at 3 would outlast the
    // sound.
    EXPECT_EQ(probeLines("-select_streams v -show_entries packet=pts_time", output),
              (std::vector<std::string>{"0.000000", "1.000000", "2.000000"}));
    // The picture shown at 2 seconds has to last only half a second for both streams to end at
    // 2.5. The tolerance of 0.05 leaves room for AAC's frames of 1024 samples, about 0.021 s each
    // at 48000 Hz.
    const auto durations = probeLines("-show_entries stream=duration", output);
    ASSERT_EQ(durations.size(), 2u);
    for (const auto& duration : durations) EXPECT_NEAR(std::stod(duration), 2.5, 0.05);
}

TEST(AudioToVideo, WithoutAPictureOnlyTheSoundIsWritten) {
    TempFolder temp;
    ASSERT_FALSE(testing::makeTone(temp / "voice.wav", 22050, 1, "", 0.5).empty());
    const auto output = temp / "voice.mp4";
    ASSERT_TRUE(AudioOps::audioToVideo(temp / "voice.wav", output, std::nullopt, 128, nullptr, nullptr));
    // A single line means a single stream, so no empty video track was added. The rate of 22050 Hz
    // is raised to 44100, while mono stays mono.
    EXPECT_EQ(probeLines("-show_entries stream=codec_type,sample_rate,channels", output),
              std::vector<std::string>{"audio,44100,1"});
}

TEST(AudioToVideo, AStopLeavesNothingAndSilenceFails) {
    TempFolder temp;
    // Twenty seconds, so that work is still left when the first progress report cancels the job.
    ASSERT_FALSE(testing::makeTone(temp / "long.wav", 44100, 2, "", 20).empty());
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i color=red:s=64x64:d=1", temp / "silent.mp4"));
    std::ofstream(temp / "empty.mp3", std::ios::binary) << "";
    // The outputs get a folder of their own; in the folder of the sources, entries() would list
    // the fixtures as well.
    TempFolder outputs;
    JobControl control;
    // A stop is reported by returning false, a failure by throwing MediaError as in the loop
    // below. Callers rely on that difference.
    EXPECT_FALSE(AudioOps::audioToVideo(temp / "long.wav", outputs / "long.mp4", AudioOps::blackPicture(), 192,
                                        &control, [&](double) { control.cancel(); }));
    EXPECT_EQ(outputs.entries(), std::vector<std::string>{});

    for (const char* name : {"silent.mp4", "empty.mp3"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(AudioOps::audioToVideo(temp / name, outputs / "out.mp4", std::nullopt, 192, nullptr, nullptr),
                     MediaError);
    }
    EXPECT_EQ(outputs.entries(), std::vector<std::string>{});
}

}  // namespace quarrix
