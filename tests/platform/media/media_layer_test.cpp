/*
 * Runs the media classes on real files, made by the ffmpeg tool or by the writer itself, and
 * checks what comes back. An asset is opened first and then handed to the readers, which are
 * pulled until they give nothing more. That end looks the same after a failure, so the tests ask
 * isFailed() afterwards. For writing, the order is to add tracks and metadata, call start(),
 * append pictures and sound, then call finish() before the file is opened for reading.
 */
#include "platform/media/audio_reader.h"
#include "platform/media/media_asset.h"
#include "platform/media/media_failure.h"
#include "platform/media/media_writer.h"
#include "platform/media/packet_reader.h"
#include "platform/media/video_reader.h"

#include "support/media_tools.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quarrix {

using testing::TempFolder;

TEST(MediaAsset, ListsTracksWithTheirFormatsAndKeepsTheCoverAsMetadata) {
    TempFolder temp;
    const auto cover = testing::makeCover(temp / "cover.png");
    const auto clip = temp / "clip.mkv";
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i testsrc=size=64x48:rate=10:duration=1 -f lavfi -i "
                                "sine=duration=1:sample_rate=48000 -c:v libx264 -pix_fmt yuv420p -c:a flac "
                                "-sample_fmt s32 -ac 2 -metadata TITLE=Clip -shortest",
                                clip));
    const MediaAsset asset = MediaAsset::open(clip);
    ASSERT_EQ(asset.tracks().size(), 2u);
    const auto video = asset.tracks(TrackKind::Video).at(0);
    EXPECT_EQ(video.codecName, "h264");
    EXPECT_EQ(video.video.width, 64);
    EXPECT_EQ(video.video.height, 48);
    EXPECT_NEAR(video.video.frameRate, 10, 0.01);
    const auto audio = asset.tracks(TrackKind::Audio).at(0);
    EXPECT_EQ(audio.audio.sampleRate, 48000);
    EXPECT_EQ(audio.audio.channels, 2);
    // The encoder is fed 32-bit samples but stores 24 bits of each, and the stored depth is the
    // one reported.
    EXPECT_EQ(audio.audio.bitsPerSample, 24);
    EXPECT_NEAR(asset.duration(), 1.0, 0.05);
    EXPECT_EQ(asset.metadata().tags.at("title"), "Clip");

    const auto song = temp / "song.mp3";
    // The attached_pic disposition marks the picture as a cover instead of a video stream. Copying
    // it without encoding keeps the PNG's bytes, so they can be compared exactly below.
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i sine=duration=1 -i " + testing::quoted(cover) +
                                    " -map 0 -map 1 -c:a libmp3lame -c:v copy -disposition:v attached_pic",
                                song));
    const MediaAsset tagged = MediaAsset::open(song);
    EXPECT_EQ(tagged.tracks().size(), 1u);  // the cover is no video track
    ASSERT_TRUE(tagged.metadata().coverArt.has_value());
    const std::string coverBytes = testing::readFile(cover);
    EXPECT_EQ(*tagged.metadata().coverArt, std::vector<uint8_t>(coverBytes.begin(), coverBytes.end()));
    EXPECT_EQ(tagged.tracks().at(0).audio.bitsPerSample, 0);  // lossy: no stored depth
}

TEST(MediaAsset, TellsUnsupportedFromUnreadable) {
    TempFolder temp;
    struct Case {
        const char* name;
        std::filesystem::path path;
        MediaFailure::Kind kind;
        std::optional<std::string> reason;  // what may be shown; FFmpeg's own words never are
    };
    const Case cases[] = {
        {"text under a sound name", temp.file("notes.wav", "plain words, no sound"), MediaFailure::Kind::Unsupported,
         std::nullopt},
        {"subtitles only", temp.file("words.srt", "1\n00:00:00,000 --> 00:00:01,000\nHello\n"),
         MediaFailure::Kind::Unsupported, std::nullopt},
        {"missing file", temp / "gone.wav", MediaFailure::Kind::Unreadable, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            MediaAsset::open(c.path);
            // Reached only when open() did not throw; without it, a file that wrongly opened would
            // pass unnoticed.
            ADD_FAILURE() << "opened";
        } catch (const MediaFailure& failure) {
            EXPECT_EQ(failure.kind(), c.kind);
            // The detail is filled in every case, also where there is no reason to show.
            EXPECT_FALSE(failure.detail().empty());
            EXPECT_EQ(failure.reason(), c.reason);
        }
    }
}

TEST(MediaReaders, TellHowFarTheMediaTheyHandedOutReaches) {
    TempFolder temp;
    const auto whole = temp / "whole.mkv";
    ASSERT_TRUE(testing::makeClip(whole, 2));
    const auto cut = testing::cutShort(whole, 0.3, temp / "cut.mkv");
    struct Reached {
        double sound, pictures, packets;
    };
    // Reads one file to its end in three ways, each with its own reader. The checks inside are
    // EXPECT, because ASSERT returns without a value and cannot be used in a lambda that returns
    // one.
    auto readAll = [](const std::filesystem::path& file) {
        const MediaAsset asset = MediaAsset::open(file);
        const int video = asset.tracks(TrackKind::Video).at(0).index;
        AudioReader sound(asset, {}, AudioReaderSettings{});
        while (sound.next()) {}
        VideoReader pictures(asset, video, VideoReaderSettings{});
        while (pictures.next()) {}
        PacketReader packets(asset, video);
        while (packets.next()) {}
        // This holds for the cut file too: running out of data early counts as a normal end, not a
        // failure. Only comparing the delivered duration with the asset's stated one shows that
        // something is missing.
        EXPECT_FALSE(sound.isFailed() || pictures.isFailed() || packets.isFailed());
        EXPECT_TRUE(sound.hasDelivered() && pictures.hasDelivered() && packets.hasDelivered());
        return Reached{sound.deliveredDuration(), pictures.deliveredDuration(), packets.deliveredDuration()};
    };
    const MediaAsset claimed = MediaAsset::open(cut);
    EXPECT_NEAR(claimed.duration(), 2.0, 0.1);  // the header still states the whole length
    EXPECT_FALSE(claimed.isDurationGuessed());

    const Reached full = readAll(whole);
    EXPECT_NEAR(full.sound, 2.0, 0.1);
    EXPECT_NEAR(full.pictures, 2.0, 0.1);  // ten pictures a second, the last one shown until 2 s
    EXPECT_NEAR(full.packets, 2.0, 0.1);
    // The upper bound of 1 s is half of what the header claims, far outside the tolerance used for
    // the whole file.
    const Reached part = readAll(cut);
    EXPECT_GT(part.sound, 0);
    EXPECT_LT(part.sound, 1.0);
    EXPECT_LT(part.pictures, 1.0);
    EXPECT_LT(part.packets, 1.0);
}

TEST(VideoReader, PicturesKeptUndecidedConvertLaterToWhatNextGives) {
    TempFolder temp;
    const auto clip = temp / "clip.mkv";
    ASSERT_TRUE(testing::makeClip(clip, 2));
    const MediaAsset asset = MediaAsset::open(clip);
    const int video = asset.tracks(TrackKind::Video).at(0).index;
    const VideoReaderSettings settings{PixelFormat::Bgra, 32, 24, 2};
    // Copies the picture row by row, because a stride may be longer than the 4 bytes per pixel a
    // row needs, and padding must not enter the comparison.
    const auto bytesOf = [](const VideoFrame& picture) {
        std::vector<uint8_t> bytes;
        for (int y = 0; y < picture.height; ++y) {
            const uint8_t* row = picture.planes[0] + size_t(y) * size_t(picture.strides[0]);
            bytes.insert(bytes.end(), row, row + picture.width * 4);
        }
        return bytes;
    };
    std::vector<std::vector<uint8_t>> expected;
    std::vector<double> times;
    // The first reader reads through the demuxer the asset's probe opened, the second through one
    // of its own: the same pictures at the same times.
    VideoReader straight(asset, video, settings);
    while (const auto picture = straight.next()) {
        expected.push_back(bytesOf(*picture));
        times.push_back(picture->presentationTime);
    }
    // Two seconds at ten pictures a second.
    ASSERT_EQ(expected.size(), 20u);
    EXPECT_EQ(straight.pictureBytes(), size_t(32 * 24 * 4));

    // Every decoded picture is held until the end and only then converted, last first.
    VideoReader deferred(asset, video, settings);
    std::vector<DecodedPicture> held;
    while (auto picture = deferred.nextDecoded()) held.push_back(std::move(*picture));
    ASSERT_EQ(held.size(), expected.size());
    // The index is tested before it is lowered, so the unsigned counter runs from the last picture
    // down to 0 and stops there. Going backwards shows that a conversion does not depend on the
    // order of decoding.
    for (size_t i = held.size(); i-- > 0;) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(held[i].presentationTime(), times[i]);
        const auto converted = deferred.convert(held[i]);
        ASSERT_TRUE(converted);
        EXPECT_EQ(converted->width, 32);
        EXPECT_EQ(bytesOf(*converted), expected[i]);
    }
    EXPECT_FALSE(deferred.isFailed());
    EXPECT_NEAR(deferred.deliveredDuration(), 2.0, 0.1);
}

TEST(AudioReader, MixesTracksAndResamplesToTheAskedShape) {
    TempFolder temp;
    const auto twoTracks = temp / "two.mka";
    // The two tracks differ in rate and in channels, six at 96000 Hz and one at 22050 Hz, and
    // neither has the shape asked for below.
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i sine=duration=1:sample_rate=96000 -f lavfi -i "
                                "sine=frequency=880:duration=1:sample_rate=22050 -map 0 -map 1 -ac:0 6 -c:a pcm_s16le",
                                twoTracks));
    const MediaAsset asset = MediaAsset::open(twoTracks);
    ASSERT_EQ(asset.tracks(TrackKind::Audio).size(), 2u);
    AudioReader reader(asset, {}, AudioReaderSettings{48000, 2, 1});
    int64_t frames = 0;
    // Starts below zero so that a first block at time 0 passes the strictly rising check.
    double lastTime = -1;
    float peak = 0;
    while (auto block = reader.next()) {
        EXPECT_EQ(block->channels, 2);
        EXPECT_GT(block->presentationTime, lastTime);
        lastTime = block->presentationTime;
        // Samples of the two channels are interleaved, so a block holds twice as many values as
        // frames.
        for (int i = 0; i < block->frames * 2; ++i) peak = std::max(peak, std::abs(block->samples[i]));
        frames += block->frames;
    }
    EXPECT_FALSE(reader.isFailed());
    // One second at 48000 Hz, give or take 10 ms: the tracks are laid over each other. Played one
    // after the other they would give about 96000 frames.
    EXPECT_NEAR(double(frames), 48000, 480);
    // Silence of the right length would pass the count, so the level is checked as well.
    EXPECT_GT(peak, 0.1f);
}

TEST(MediaWriter, WritesVideoThatTheVideoReaderReadsBack) {
    TempFolder temp;
    const auto movie = temp / "movie.mp4";
    {
        // The track inputs are references obtained from the writer and are used only inside this
        // scope. The scope ends after finish(), so the writer is gone before the file is read.
        MediaWriter writer(movie, ContainerFormat::Mp4, WriterOptions{true});
        VideoEncoderSettings settings;
        settings.width = 64;
        settings.height = 48;
        settings.frameRate = 10;
        settings.keyFrameInterval = 10;
        settings.profile = "high";
        VideoWriterInput& video = writer.addVideoTrack(settings);
        AudioWriterInput& sound = writer.addAudioTrack({AudioCodec::Aac, 44100, 1, 16, 96000, 1});
        writer.setMetadata({{{"title", "Movie"}}, std::nullopt});
        writer.start();
        std::vector<uint8_t> pixels(32 * 24 * 4, 0x80);  // scaled up to the track's size
        for (int i = 0; i < 10; ++i) {
            VideoFrame frame;
            frame.width = 32;
            frame.height = 24;
            frame.planes[0] = pixels.data();
            frame.strides[0] = 32 * 4;
            frame.presentationTime = i / 10.0;
            ASSERT_TRUE(video.append(frame));
        }
        // 44100 mono frames last one second, as long as the ten pictures at ten a second.
        const std::vector<float> silence(44100, 0.0f);
        ASSERT_TRUE(sound.append(silence.data(), 44100));
        writer.finish();
    }
    const auto probed = testing::probe(movie);
    EXPECT_EQ(testing::firstStream(probed, "video")["profile"], "High");
    EXPECT_EQ(testing::firstStream(probed, "audio")["codec_name"], "aac");
    EXPECT_EQ(testing::formatTag(probed, "title"), "Movie");

    const MediaAsset asset = MediaAsset::open(movie);
    VideoReader reader(asset, asset.tracks(TrackKind::Video).at(0).index, VideoReaderSettings{PixelFormat::Bgra, 16, 12, 1});
    int count = 0;
    while (auto frame = reader.next()) {
        EXPECT_EQ(frame->width, 16);
        // The grey went through scaling, a change of colour format and lossy compression, so it
        // may come back a few levels off.
        EXPECT_NEAR(frame->planes[0][0], 0x80, 8);
        ++count;
    }
    EXPECT_EQ(count, 10);
}

TEST(MediaWriter, IntegerSamplesHoldAtFullScaleWithoutWrapping) {
    TempFolder temp;
    // Values beyond full scale must stop at the limit. Simply scaled to 16 bits, 3.0 becomes
    // 98304, whose low 16 bits read as -32768, turning a loud positive peak into a negative one.
    const std::vector<float> samples{1.0f, 3.0f, -1.0f, -3.0f, std::nanf(""), 0.5f};
    struct Case {
        const char* name;
        ContainerFormat container;
        AudioCodec codec;
        int bitDepth;
    };
    const Case cases[] = {
        {"16-bit WAV", ContainerFormat::Wav, AudioCodec::PcmLittleEndian, 16},
        {"24-bit AIFF", ContainerFormat::Aiff, AudioCodec::PcmBigEndian, 24},
        {"24-bit FLAC", ContainerFormat::Flac, AudioCodec::Flac, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The .out ending says nothing about the format, so the writer has to go by the container
        // it is given and the asset by the file's content.
        const auto path = temp / (std::string(c.name) + ".out");
        {
            MediaWriter writer(path, c.container);
            AudioWriterInput& input = writer.addAudioTrack({c.codec, 44100, 1, c.bitDepth});
            writer.start();
            ASSERT_TRUE(input.append(samples.data(), int(samples.size())));
            writer.finish();
        }
        const MediaAsset asset = MediaAsset::open(path);
        EXPECT_EQ(asset.tracks().at(0).audio.bitsPerSample, c.bitDepth);
        // The rate and channel count are those written, so no resampling or mixing alters the
        // values.
        AudioReader reader(asset, {}, AudioReaderSettings{44100, 1, 1});
        std::vector<float> back;
        while (auto block = reader.next()) back.insert(back.end(), block->samples, block->samples + block->frames);
        // Fatal on a mismatch, because the lines below index all six samples.
        ASSERT_EQ(back.size(), samples.size());
        // The highest 16-bit value is 32767 / 32768, about 0.99997, so full scale does not come
        // back as exactly 1.
        EXPECT_GT(back[0], 0.999f);
        EXPECT_GT(back[1], 0.999f);
        EXPECT_LT(back[2], -0.999f);
        EXPECT_LT(back[3], -0.999f);
        EXPECT_LT(back[4], -0.999f);  // not a number holds at the lower rail
        EXPECT_NEAR(back[5], 0.5f, 0.0001f);
    }
}

TEST(MediaWriter, ReportsAPathItCannotCreate) {
    TempFolder temp;
    try {
        // The constructor already opens the path, so the refusal comes before any track is added
        // or start() is called.
        MediaWriter writer(temp / "missing" / "out.wav", ContainerFormat::Wav);
        ADD_FAILURE() << "created";
    } catch (const MediaFailure& failure) {
        // A missing folder is the system's refusal, as a full disk is: named, not a codec fault.
        EXPECT_EQ(failure.kind(), MediaFailure::Kind::WriteRefused);
        EXPECT_EQ(failure.detail(), "No such file or directory");
    }
}

}  // namespace quarrix
