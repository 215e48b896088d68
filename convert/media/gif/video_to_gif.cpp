// A video sampled at a steady rate into a looping GIF. The palette every frame shares can only be
// chosen once all the frames are seen, so the sampled frames are kept in memory while the clip
// is decoded, then mapped onto the palette and written; a GIF too large to keep whole decodes the
// clip a second time instead. Each requested time takes the decoded frame nearest to it, so a GIF
// faster than its source repeats frames and a slower one passes frames over (without converting
// them: most of a 30 fps clip's frames are never scaled for a 10 fps GIF).
#include "convert/media/gif/media_ops.h"

#include "catalog/media_error.h"
#include "convert/job/staging.h"
#include "convert/media/reading_failure.h"
#include "convert/media/writing_error.h"
#include "convert/media/gif/private/bgra_picture.h"
#include "convert/media/gif/private/side_stage.h"
#include "platform/media/gif_palette.h"
#include "platform/media/gif_writer.h"
#include "platform/media/media_asset.h"
#include "platform/media/media_failure.h"
#include "platform/media/video_reader.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <optional>

namespace quarrix::MediaOps {

namespace {

using Path = std::filesystem::path;

struct VideoSource {
    std::optional<MediaAsset> asset;
    TrackInfo track;
    double duration = 0;
    // The length the picture track claims, else the file (0 when the file only guessed it):
    // pictures that fall far short of it are a damaged file, as in the other video tools.
    double claimedDuration = 0;
};

VideoSource openVideo(const Path& file) {
    VideoSource source;
    try {
        source.asset = MediaAsset::open(file);
    } catch (const MediaFailure&) {
        throw MediaError::unreadable("video");
    }
    for (const auto& track : source.asset->tracks(TrackKind::Video)) {
        if (!track.canDecode) continue;
        source.track = track;
        source.duration = source.asset->duration();
        if (track.duration > 0 && std::isfinite(track.duration)) source.claimedDuration = track.duration;
        else if (!source.asset->isDurationGuessed()) source.claimedDuration = source.duration;
        if (source.duration > 0 && std::isfinite(source.duration)) return source;
    }
    throw MediaError::unreadable("video");
}

// Reports the progress of both passes over the clip as one fraction, in steps of at least 1 %.
class GifProgress {
public:
    GifProgress(const ProgressCallback& progress, int64_t frames) : m_progress(progress), m_frames(double(frames)) {}

    // Frame `done` of the pass that starts at `start` and makes up `share` of the work.
    void report(double start, double share, int64_t done) {
        const double fraction = start + share * double(done) / m_frames;
        if (m_progress && fraction - m_lastReported >= 0.01) {
            m_lastReported = fraction;
            m_progress(fraction);
        }
    }

private:
    const ProgressCallback& m_progress;
    double m_frames;
    double m_lastReported = 0;
};

using SharedPicture = std::shared_ptr<const BgraPicture>;

// Receives the picture for each requested time, in order; `isNew` is false when it is the same
// picture as the one before (a GIF faster than its source shows a frame more than once).
using SampledFrameUse = std::function<void(const SharedPicture& picture, bool isNew)>;

// Decodes the clip front to back and hands over the frame nearest to each requested time.
// Returns false when the job is stopped.
bool sampleFrames(const VideoSource& source, const GifSampling& sampling, PixelSize stored, int codecThreads,
                  const JobControl* control, const SampledFrameUse& use) {
    std::unique_ptr<VideoReader> reader;
    try {
        reader = std::make_unique<VideoReader>(
            *source.asset, source.track.index,
            VideoReaderSettings{PixelFormat::Bgra, stored.width, stored.height, std::max(codecThreads, 1)});
    } catch (const MediaFailure&) {
        throw MediaError::unreadable("video");
    }
    const double interval = 1.0 / sampling.rate;
    int64_t next = 0;  // the next requested frame
    // The frame decoded last, until a later one shows which times it is nearest to; converted
    // the first time it is used.
    std::optional<DecodedPicture> held;
    SharedPicture heldPicture;
    // Hands the held frame to the next requested time; false when it can't be converted.
    const auto useHeld = [&] {
        const bool isNew = !heldPicture;
        if (isNew) {
            const auto converted = reader->convert(*held);
            if (!converted) return false;
            heldPicture = std::make_shared<const BgraPicture>(
                BgraPicture::upright(*converted, source.track.video.rotation));
        }
        use(heldPicture, isNew);
        ++next;
        return true;
    };
    bool isConverting = true;
    while (next < sampling.count && isConverting) {
        waitWhilePaused(control);
        if (isStopped(control)) return false;
        auto decoded = reader->nextDecoded();
        if (!decoded) break;
        if (held) {
            // Every requested time before the midpoint between the held frame and this one is
            // nearer to the held frame.
            const double midpoint = (held->presentationTime() + decoded->presentationTime()) / 2;
            while (isConverting && next < sampling.count && double(next) * interval < midpoint)
                isConverting = useHeld();
        }
        if (next >= sampling.count) break;
        held = std::move(decoded);
        heldPicture.reset();
    }
    // A clip whose pictures break off far before the length it claims, or fail to decode, is
    // damaged: a GIF of its last picture frozen for the rest would pass for a success.
    if (auto failure = MediaPipeline::readingFailure({reader.get()}, source.claimedDuration, MediaPipeline::LengthCheck::Half)) throw *failure;
    // A frame that can't be had otherwise (the clip ends a little early) repeats the one before
    // it, so the GIF keeps its length; without any frame there is nothing to show.
    if (!held) throw MediaError::unreadable("video's frames");
    while (next < sampling.count) {
        if (isStopped(control)) return false;
        if (!useHeld()) break;
    }
    if (auto failure = MediaPipeline::readingFailure({reader.get()}, source.claimedDuration, MediaPipeline::LengthCheck::Half)) throw *failure;
    return true;
}

bool canKeepFrames(const GifSampling& sampling, PixelSize upright, size_t budget) {
    const double bytes = double(sampling.count) * double(upright.width) * double(upright.height) * 4;
    return bytes <= double(budget);
}

bool writeGIF(const Path& staged, const VideoSource& source, const GifSampling& sampling, PixelSize stored,
              PixelSize upright, const JobControl* control, const ProgressCallback& progress, int codecThreads,
              size_t keptFramesBudget) {
    GifProgress report(progress, sampling.count);
    const bool isKeeping = canKeepFrames(sampling, upright, keptFramesBudget);
    // The share of the work the decoding pass makes up: nearly all of it when the frames are
    // kept, less than half when the writing pass decodes the clip again.
    const double firstShare = isKeeping ? 0.85 : 0.4;
    int64_t written = 0;
    try {
        GifPaletteBuilder colours;
        std::vector<SharedPicture> kept;  // every sampled frame, in order, when they fit in memory
        if (isKeeping) kept.reserve(size_t(sampling.count));
        int64_t seen = 0;
        {
            // The colours are collected beside the decoding: it is the slowest step after it.
            SideStage<SharedPicture> collecting(8, [&](SharedPicture& picture) { colours.add(picture->frame()); });
            const bool isSampled = sampleFrames(source, sampling, stored, codecThreads, control,
                                                [&](const SharedPicture& picture, bool isNew) {
                                                    if (isNew) collecting.push(picture);
                                                    if (isKeeping) kept.push_back(picture);
                                                    report.report(0, firstShare, ++seen);
                                                });
            if (!isSampled) return false;
            collecting.finish();
        }
        // Always two threads, whatever the file's share of the cores: the palette the quantizer
        // settles on can depend on how many threads split its search, and a clip must give the
        // same GIF whether it is converted alone or in a batch.
        constexpr int paletteThreads = 2;
        const GifPalette palette = colours.finish(paletteThreads);
        std::unique_ptr<GifWriter> writer;
        try {
            writer = std::make_unique<GifWriter>(staged, upright.width, upright.height, palette);
        } catch (const MediaFailure& failure) {
            if (auto refused = refusedWrite(failure, staged)) throw *refused;
            throw MediaError::writeFailed(failure.reason().value_or("GIF"));
        }
        // Mapping is the slowest step left: it takes half the file's share of the cores, the
        // writing thread and the next file's decoding the rest.
        GifFrameMapper mapper(palette, upright.width, upright.height, std::max(codecThreads / 2, 1));
        // Each frame is weighed (whether its unchanged pixels are better left see-through), then
        // compressed and written, while the frames after it are mapped onto the palette.
        struct MappedFrame {
            std::vector<uint8_t> indices;
            int delay = 1;
            bool unchangedSeeThrough = false;
        };
        SideStage<MappedFrame> writing(4, [&](MappedFrame& frame) {
            writer->add(frame.indices, frame.delay, frame.unchangedSeeThrough);
        });
        std::vector<uint8_t> weighedLast;
        SideStage<MappedFrame> weighing(4, [&](MappedFrame& frame) {
            frame.unchangedSeeThrough =
                GifWriter::keepsUnchangedSeeThrough(weighedLast, frame.indices, upright.width, upright.height);
            weighedLast = frame.indices;
            writing.push(std::move(frame));
        });
        const auto writeFrame = [&](const SharedPicture& picture) {
            weighing.push(MappedFrame{mapper.map(picture->frame()), gifDelay(written, sampling.rate)});
            report.report(firstShare, 1 - firstShare, ++written);
        };
        if (isKeeping) {
            for (auto& picture : kept) {
                waitWhilePaused(control);
                if (isStopped(control)) return false;
                writeFrame(picture);
                picture.reset();  // memory goes back as the file grows
            }
        } else {
            const bool isWritten = sampleFrames(source, sampling, stored, codecThreads, control,
                                                [&](const SharedPicture& picture, bool) { writeFrame(picture); });
            if (!isWritten) return false;
        }
        weighing.finish();
        writing.finish();
        writer->finish();
    } catch (const MediaFailure& failure) {
        if (auto refused = refusedWrite(failure, staged)) throw *refused;
        throw MediaError::writeFailed(failure.reason().value_or("GIF"));
    } catch (const std::bad_alloc&) {
        throw MediaError::writeFailed("out of memory");
    }
    if (written != sampling.count) throw MediaError::unreadable("video's frames");
    return true;
}

}  // namespace

bool videoToGIF(const Path& file, const Path& destination, int64_t fps, int64_t width, const JobControl* control,
                const ProgressCallback& progress, int codecThreads, size_t keptFramesBudget) {
    const VideoSource source = openVideo(file);
    const GifSampling sampling = gifSampling(source.duration, fps, width);
    const VideoTrackFormat& format = source.track.video;
    const bool isQuarterTurn = format.rotation == 90 || format.rotation == 270;
    const PixelSize shown = isQuarterTurn ? PixelSize{format.height, format.width} : PixelSize{format.width, format.height};
    const PixelSize upright = gifFrameSize(shown, sampling.width);
    const PixelSize stored = isQuarterTurn ? PixelSize{upright.height, upright.width} : upright;
    return Staging::write(destination, [&](const Path& staged) {
        return writeGIF(staged, source, sampling, stored, upright, control, progress, codecThreads, keptFramesBudget);
    });
}

}  // namespace quarrix::MediaOps
