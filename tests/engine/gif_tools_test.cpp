// Video to GIF, GIF to video and audio to MP4 end to end through the real binary: names, the
// lines the command line prints and the exit status.
#include "support/cli_run.h"
#include "support/media_tools.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace quarrix {

using testing::CliRun;
using testing::contains;
using testing::runCli;
using testing::TempFolder;

TEST(GifTools, ConvertBothWaysAndSayWhyAFileCannot) {
    TempFolder temp;
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i testsrc2=s=160x90:r=30:d=1 -c:v libx264 -pix_fmt yuv420p", temp / "clip.mp4"));
    // Sound alone in an MP4: the name is that of a video, but there is no picture stream to turn
    // into frames.
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i sine=duration=0.5", temp / "voice.mp4"));
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i color=red:s=8x8 -frames:v 1", temp / "still.gif"));

    const CliRun toGif = runCli({"video-to-gif", "--fps", "10", "--width", "80", temp / "clip.mp4", temp / "voice.mp4"});
    // One failed file is enough for status 2, even though the other file in the same run was
    // converted.
    EXPECT_EQ(toGif.status, 2) << toGif.out;
    EXPECT_TRUE(contains(toGif.out, "✓ clip.mp4 → " + (temp / "clip.gif").string() + "\n")) << toGif.out;
    EXPECT_TRUE(contains(toGif.out, "✗ voice.mp4: Couldn't read this video")) << toGif.out;

    // Takes the clip.gif written by the run above, so the two runs can't change places.
    const CliRun toVideo = runCli({"gif-to-video", temp / "clip.gif", temp / "still.gif"});
    EXPECT_EQ(toVideo.status, 2) << toVideo.out;
    // clip.mp4 is the source of the GIF, so the video takes the next free name.
    EXPECT_TRUE(contains(toVideo.out, "✓ clip.gif → " + (temp / "clip 2.mp4").string() + "\n")) << toVideo.out;
    EXPECT_TRUE(contains(toVideo.out, "✗ still.gif: Only one frame, so there's nothing to animate")) << toVideo.out;
    // The whole folder is compared, which shows that the failed sources left no partial output
    // such as voice.gif or still.mp4. The space in "clip 2.mp4" sorts before the dot in
    // "clip.gif".
    EXPECT_EQ(temp.entries(), (std::vector<std::string>{"clip 2.mp4", "clip.gif", "clip.mp4", "still.gif", "voice.mp4"}));
}

TEST(GifTools, AudioToMP4NotesThePictureItUsed) {
    TempFolder temp;
    // The attached_pic disposition marks the PNG stream as cover art; without it the file would
    // hold an ordinary video stream.
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i sine=duration=0.5 -f lavfi -i color=red:s=32x32:d=0.1 -map 0 -map 1 "
                                "-frames:v 1 -c:v png -disposition:v attached_pic",
                                temp / "covered.mp3"));
    ASSERT_FALSE(testing::makeTone(temp / "plain.mp3", 44100, 2, "", 0.5).empty());
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i color=blue:s=40x30 -frames:v 1", temp / "pic.png"));
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::filesystem::path source;
        std::string line;
    };
    // The expected texts stop at the separator, so what follows it in the brackets is left open.
    // In the last case the missing picture is an error for the audio file, with no fall back to
    // the black picture.
    const Case cases[] = {
        {"cover art", {}, temp / "covered.mp3", "(With its cover art · "},
        {"no cover art", {}, temp / "plain.mp3", "(No cover art, so the picture is black · "},
        {"no picture", {"--picture", "none"}, temp / "plain.mp3", "(Sound only · "},
        {"a chosen picture", {"--picture", (temp / "pic.png").string()}, temp / "plain.mp3", "(With “pic.png” · "},
        {"a chosen picture that is gone", {"--picture", (temp / "gone.png").string()}, temp / "plain.mp3",
         "✗ plain.mp3: Couldn't read this picture “gone.png”"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tool's name goes first, then the options, then the source, so "--picture" stays next
        // to its value.
        std::vector<std::string> arguments{"audio-to-mp4"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        // The path becomes a string by implicit conversion, which works where native paths are
        // made of char, as on Linux.
        arguments.push_back(c.source);
        const CliRun run = runCli(arguments);
        EXPECT_TRUE(contains(run.out, c.line)) << run.out;
    }
}

}  // namespace quarrix
