// A video sampled at a steady rate into a looping GIF. The clip is decoded once, front to back;
// each requested time takes the decoded frame nearest to it, so a GIF faster than its source
// repeats frames and a slower one passes frames over. Colour reduction, the slow step, runs for
// several frames at once while the frames are written in order.
#include "convert/media/gif/media_ops.h"

#include "catalog/media_error.h"
#include "convert/job/staging.h"
#include "convert/media/gif/private/bgra_picture.h"
#include "platform/media/gif_writer.h"
#include "platform/media/media_asset.h"
#include "platform/media/media_failure.h"
#include "platform/media/video_reader.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <future>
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
        if (source.duration > 0 && std::isfinite(source.duration)) return source;
    }
    throw MediaError::unreadable("video");
}

// Writes the paletted frames in order while up to `depth` of them are still being reduced.
class OrderedGifOutput {
public:
    OrderedGifOutput(GifWriter& writer, const GifSampling& sampling, size_t depth, const ProgressCallback& progress)
        : m_writer(writer), m_sampling(sampling), m_depth(std::max<size_t>(depth, 1)), m_progress(progress) {}

    // Queues `frame` for the next requested time; the same future may be queued again to repeat
    // a frame without reducing its colours twice.
    void push(std::shared_future<PalettedPicture> frame) {
        m_pending.push_back(std::move(frame));
        while (m_pending.size() > m_depth) writeFront();
    }

    void drain() {
        while (!m_pending.empty()) writeFront();
    }
    int64_t written() const { return m_written; }

private:
    void writeFront() {
        const auto frame = std::move(m_pending.front());
        m_pending.pop_front();
        m_writer.add(frame.get(), gifDelay(m_written, m_sampling.rate));
        ++m_written;
        const double fraction = double(m_written) / double(m_sampling.count);
        if (m_progress && fraction - m_lastReported >= 0.01) {
            m_lastReported = fraction;
            m_progress(fraction);
        }
    }

    GifWriter& m_writer;
    const GifSampling& m_sampling;
    size_t m_depth;
    const ProgressCallback& m_progress;
    std::deque<std::shared_future<PalettedPicture>> m_pending;
    int64_t m_written = 0;
    double m_lastReported = 0;
};

// The frame decoded last, kept until a later one shows which requested times it is nearest to.
struct HeldFrame {
    std::shared_ptr<const BgraPicture> picture;
    double time = 0;
    std::shared_future<PalettedPicture> reduced;  // made on first use

    std::shared_future<PalettedPicture> paletted() {
        if (!reduced.valid()) {
            reduced = std::async(std::launch::async, [picture = picture] { return quantizeForGif(picture->frame()); })
                          .share();
        }
        return reduced;
    }
};

bool writeGIF(const Path& staged, const VideoSource& source, const GifSampling& sampling, PixelSize stored,
              PixelSize upright, const JobControl* control, const ProgressCallback& progress, int codecThreads) {
    std::unique_ptr<VideoReader> reader;
    std::unique_ptr<GifWriter> writer;
    try {
        reader = std::make_unique<VideoReader>(
            *source.asset, source.track.index,
            VideoReaderSettings{PixelFormat::Bgra, stored.width, stored.height, std::max(codecThreads, 1)});
    } catch (const MediaFailure&) {
        throw MediaError::unreadable("video");
    }
    try {
        writer = std::make_unique<GifWriter>(staged, upright.width, upright.height);
    } catch (const MediaFailure&) {
        throw MediaError::writeFailed("GIF");
    }
    OrderedGifOutput output(*writer, sampling, size_t(std::max(codecThreads, 1)) + 1, progress);
    const double interval = 1.0 / sampling.rate;
    int64_t next = 0;  // the next requested frame
    std::optional<HeldFrame> held;
    try {
        while (next < sampling.count) {
            waitWhilePaused(control);
            if (isStopped(control)) return false;
            const auto decoded = reader->next();
            if (!decoded) break;
            if (held) {
                // Every requested time before the midpoint between the held frame and this one
                // is nearer to the held frame.
                const double midpoint = (held->time + decoded->presentationTime) / 2;
                while (next < sampling.count && double(next) * interval < midpoint) {
                    output.push(held->paletted());
                    ++next;
                }
            }
            if (next >= sampling.count) break;
            held = HeldFrame{std::make_shared<const BgraPicture>(BgraPicture::upright(*decoded, source.track.video.rotation)),
                             decoded->presentationTime, {}};
        }
        // A frame that can't be had (the clip ends early, or breaks off) repeats the one before
        // it, so the GIF keeps its length; without any frame there is nothing to show.
        if (!held) throw MediaError::unreadable("video's frames");
        for (; next < sampling.count; ++next) {
            if (isStopped(control)) return false;
            output.push(held->paletted());
        }
        output.drain();
        writer->finish();
    } catch (const MediaFailure& failure) {
        throw MediaError::writeFailed(failure.reason().value_or("GIF"));
    } catch (const std::bad_alloc&) {
        throw MediaError::writeFailed("out of memory");
    }
    if (output.written() != sampling.count) throw MediaError::unreadable("video's frames");
    return true;
}

}  // namespace

bool videoToGIF(const Path& file, const Path& destination, int64_t fps, int64_t width, const JobControl* control,
                const ProgressCallback& progress, int codecThreads) {
    const VideoSource source = openVideo(file);
    const GifSampling sampling = gifSampling(source.duration, fps, width);
    const VideoTrackFormat& format = source.track.video;
    const bool isQuarterTurn = format.rotation == 90 || format.rotation == 270;
    const PixelSize shown = isQuarterTurn ? PixelSize{format.height, format.width} : PixelSize{format.width, format.height};
    const PixelSize upright = gifFrameSize(shown, sampling.width);
    const PixelSize stored = isQuarterTurn ? PixelSize{upright.height, upright.width} : upright;
    return Staging::write(destination, [&](const Path& staged) {
        return writeGIF(staged, source, sampling, stored, upright, control, progress, codecThreads);
    });
}

}  // namespace quarrix::MediaOps
