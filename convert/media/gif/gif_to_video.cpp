// An animated GIF turned into an H.264 MP4 whose frames start where the GIF's delays put them.
#include "convert/media/gif/media_ops.h"

#include "catalog/media_error.h"
#include "convert/job/staging.h"
#include "convert/media/gif/private/bgra_picture.h"
#include "convert/media/media_pipeline.h"
#include "convert/media/writing_error.h"
#include "platform/media/gif_reader.h"
#include "platform/media/media_failure.h"
#include "platform/media/media_writer.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

namespace quarrix::MediaOps {

namespace {

using Path = std::filesystem::path;

std::string sizeText(PixelSize size) { return std::to_string(size.width) + " × " + std::to_string(size.height); }

// A GIF states its canvas size in its first bytes, and every frame is decoded at that size: a
// few bytes may ask for gigabytes. Past about 4K the video couldn't be encoded anyway.
constexpr int64_t maxVideoPixels = 4096 * 4096;
constexpr int maxVideoSide = 8192;

struct FrameCursor {
    int64_t written = 0;
    double time = 0;  // where the next frame starts, seconds
    int64_t index = 0;
    double lastReported = 0;
};

bool writeVideo(const Path& staged, GifReader& reader, PixelSize size, const JobControl* control,
                const ProgressCallback& progress, int codecThreads) {
    std::unique_ptr<MediaWriter> writer;
    VideoWriterInput* input = nullptr;
    try {
        writer = std::make_unique<MediaWriter>(staged, ContainerFormat::Mp4);
    } catch (const MediaFailure& failure) {
        if (auto refused = refusedWrite(failure, staged)) throw *refused;
        throw MediaError::writeFailed(failure.reason().value_or("video"));
    }
    try {
        VideoEncoderSettings settings;
        settings.codec = VideoCompression::H264;
        settings.width = size.width;
        settings.height = size.height;
        settings.bitRate = std::max<int64_t>(4 * int64_t(size.width) * size.height, 800000);
        settings.threads = std::max(codecThreads, 1);
        settings.isReorderingAllowed = false;  // GIF delays vary from frame to frame
        input = &writer->addVideoTrack(settings);
    } catch (const MediaFailure&) {
        throw MediaError::writeFailed("H.264 at " + sizeText(size) + " isn’t supported");
    }
    try {
        writer->start();
    } catch (const MediaFailure& failure) {
        if (auto refused = refusedWrite(failure, staged)) throw *refused;
        throw MediaError::writeFailed(failure.reason().value_or("video"));
    }

    FrameCursor cursor;
    const int64_t count = reader.frameCount();
    std::vector<MediaPipeline::Track> tracks{{input, [&] {
        const auto frame = reader.next();
        if (!frame) {
            // The track is drained as soon as it is done: its end must be known by then.
            input->endAt(cursor.time);
            return MediaPipeline::Step::Done;
        }
        cursor.index = cursor.written + reader.skippedFrames();
        // A frame that can't be drawn fails the file rather than leaving a gap or a blank frame.
        std::optional<BgraPicture> flat;
        try {
            flat = BgraPicture::overWhite(frame->picture);
        } catch (const std::bad_alloc&) {
            throw MediaError::writeFailed("out of memory");
        }
        if (!input->append(flat->frame(cursor.time))) return MediaPipeline::Step::Failed;
        ++cursor.written;
        cursor.time += gifFrameDuration(frame->delay);
        const double fraction = double(cursor.index + 1) / double(std::max<int64_t>(count, 1));
        if (progress && fraction - cursor.lastReported >= 0.01) {
            cursor.lastReported = fraction;
            progress(std::min(fraction, 1.0));
        }
        return MediaPipeline::Step::More;
    }}};
    if (!MediaPipeline::run(tracks, control, writer.get())) {
        writer->cancel();
        return false;
    }
    // Frames that fail to decode are passed over, but a GIF that breaks off before its second
    // frame leaves nothing worth a video.
    if (!writer->isFailed() && cursor.written < 2) {
        writer->cancel();
        if (cursor.written == 0) throw MediaError::unreadable("GIF");
        throw MediaError::notAnimated();
    }
    MediaPipeline::finish(*writer, nullptr);
    return true;
}

}  // namespace

bool gifToVideo(const Path& file, const Path& destination, const JobControl* control, const ProgressCallback& progress,
                int codecThreads) {
    std::unique_ptr<GifReader> reader;
    try {
        reader = std::make_unique<GifReader>(file, std::max(codecThreads, 1));
    } catch (const MediaFailure&) {
        throw MediaError::unreadable("GIF");
    }
    if (reader->frameCount() < 2) throw MediaError::notAnimated();
    const PixelSize size = videoSizeForGif({reader->width(), reader->height()});
    if (size.width > maxVideoSide || size.height > maxVideoSide || int64_t(size.width) * size.height > maxVideoPixels)
        throw MediaError::writeFailed("a video can’t be " + sizeText(size) + " pixels");
    return Staging::write(destination, [&](const Path& staged) {
        return writeVideo(staged, *reader, size, control, progress, codecThreads);
    });
}

}  // namespace quarrix::MediaOps
