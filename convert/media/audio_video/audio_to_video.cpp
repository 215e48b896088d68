#include "convert/media/audio_video/audio_to_video.h"

#include "catalog/media_error.h"
#include "convert/documents/image/image_ops.h"
#include "convert/job/staging.h"
#include "convert/media/audio_ops.h"
#include "convert/media/media_pipeline.h"
#include "platform/media/media_failure.h"
#include "platform/media/media_writer.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace quarrix::AudioOps {

namespace {

using Path = std::filesystem::path;

// The one picture every video frame shows: the source picture stretched to the frame (the sides
// were rounded to whole, even pixels), over black, as BGRA.
struct StillFrame {
    FrameSize size;
    std::vector<uint8_t> pixels;

    VideoFrame frame(double time) const {
        VideoFrame view;
        view.format = PixelFormat::Bgra;
        view.width = size.width;
        view.height = size.height;
        view.planes[0] = pixels.data();
        view.strides[0] = size.width * 4;
        view.presentationTime = time;
        return view;
    }
};

StillFrame drawStill(const image::Bitmap& picture) {
    StillFrame still;
    still.size = stillFrameSize(picture.width(), picture.height());
    try {
        image::Bitmap scaled = ImageOps::resize(picture, {double(still.size.width), double(still.size.height)});
        still.pixels = ImageOps::flatten(scaled, RgbaColor{0, 0, 0, 1}).rgba();
    } catch (const std::bad_alloc&) {
        throw MediaError::writeFailed("out of memory for the picture");
    } catch (const std::exception&) {
        throw MediaError::writeFailed("the picture");
    }
    if (still.pixels.size() != size_t(still.size.width) * size_t(still.size.height) * 4)
        throw MediaError::writeFailed("the picture");
    for (size_t at = 0; at < still.pixels.size(); at += 4) std::swap(still.pixels[at], still.pixels[at + 2]);
    return still;
}

bool writeVideo(const Path& staged, const Source& source, int sampleRate, int channels, AudioReader& reader,
                const std::optional<image::Bitmap>& picture, int bitrate, const JobControl* control,
                const ProgressCallback& progress, int codecThreads) {
    std::unique_ptr<MediaWriter> writer;
    try {
        writer = std::make_unique<MediaWriter>(staged, ContainerFormat::Mp4, WriterOptions{true});
    } catch (const MediaFailure& failure) {
        throw MediaError::writeFailed(failure.reason().value_or("the file couldn’t be started"));
    }
    writer->setMetadata(itunesMetadata(source.tags));

    AudioWriterInput* sound = nullptr;
    try {
        sound = &writer->addAudioTrack(AudioEncoderSettings{AudioCodec::Aac, sampleRate, channels, 16,
                                                            int64_t(bitrate) * 1000, std::max(codecThreads, 1)});
    } catch (const MediaFailure&) {
        throw MediaError::writeFailed("AAC at these settings isn’t supported");
    }
    std::vector<MediaPipeline::Track> tracks{MediaPipeline::samples(reader, *sound, source.duration, progress)};

    std::optional<StillFrame> still;
    VideoWriterInput* video = nullptr;
    int64_t shown = 0;  // still frames appended, one a second
    if (picture) {
        still = drawStill(*picture);
        VideoEncoderSettings settings;
        settings.codec = VideoCompression::H264;
        settings.width = still->size.width;
        settings.height = still->size.height;
        settings.frameRate = 1;
        settings.bitRate = std::max<int64_t>(int64_t(still->size.width) * still->size.height / 2, 300000);
        settings.keyFrameInterval = 10;
        settings.profile = "high";
        settings.threads = std::max(codecThreads, 1);
        // The last frame is shorter than the rest; in coding order every frame is timed exactly.
        settings.isReorderingAllowed = false;
        try {
            video = &writer->addVideoTrack(settings);
        } catch (const MediaFailure&) {
            throw MediaError::writeFailed("H.264 at this size isn’t supported");
        }
        tracks.push_back({video, [&] {
            if (!(source.duration > double(shown))) {
                // The last frame lasts until the sound ends, not a second past it; the track is
                // drained as soon as it is done, so its end is set now.
                video->endAt(std::round(source.duration * 600) / 600);
                return MediaPipeline::Step::Done;
            }
            const bool isAppended = video->append(still->frame(double(shown)));
            ++shown;
            return isAppended ? MediaPipeline::Step::More : MediaPipeline::Step::Failed;
        }});
    }
    try {
        writer->start();
    } catch (const MediaFailure& failure) {
        throw MediaError::writeFailed(failure.reason().value_or("the file couldn’t be started"));
    }
    if (!MediaPipeline::run(tracks, control, writer.get())) {
        writer->cancel();
        return false;
    }
    // The still frames last as long as the file claims; sound that falls far short of that is a
    // source cut short or damaged, not a short video.
    MediaPipeline::finish(*writer, {&reader}, source.claimedSoundDuration);
    return true;
}

}  // namespace

bool audioToVideo(const Path& file, const Path& destination, const std::optional<image::Bitmap>& picture, int bitrate,
                  const JobControl* control, const ProgressCallback& progress, int codecThreads) {
    const Source opened = source(file);
    const int channels = std::min(opened.channels, 2);
    const int sampleRate = opened.sampleRate >= 48000 ? 48000 : 44100;
    const auto sound = reader(opened, sampleRate, channels, codecThreads);
    const bool isWritten = Staging::write(destination, [&](const Path& staged) {
        return writeVideo(staged, opened, sampleRate, channels, *sound, picture, bitrate, control, progress,
                          codecThreads);
    });
    if (isWritten && progress) progress(1.0);
    return isWritten;
}

}  // namespace quarrix::AudioOps
