#include "convert/media/audio_video/audio_to_video.h"

#include "catalog/media_error.h"
#include "convert/documents/image/image_ops.h"
#include "convert/job/staging.h"
#include "convert/media/audio_ops.h"
#include "convert/media/media_pipeline.h"
#include "convert/media/writing_error.h"
#include "platform/media/media_failure.h"
#include "platform/media/media_writer.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>

namespace quarrix::AudioOps {

namespace {

using Path = std::filesystem::path;

// How far the sound has been read, for the still picture to keep pace with: the video lasts as
// long as the sound actually decoded, not as long as the file claims (two changed header bytes
// make a three-second FLAC claim eight hours, which would otherwise be written as video).
class SoundPace {
public:
    void reach(double seconds) {
        std::lock_guard guard(m_lock);
        if (seconds <= m_reached) return;
        m_reached = seconds;
        m_changed.notify_all();
    }
    // No more sound will come: it ended, failed or was stopped.
    void end() {
        std::lock_guard guard(m_lock);
        m_isEnded = true;
        m_changed.notify_all();
    }
    // Waits until the sound reaches past `seconds` (true) or ends short of it (false).
    bool waitPast(double seconds) {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [&] { return m_reached > seconds || m_isEnded; });
        return m_reached > seconds;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    double m_reached = 0;
    bool m_isEnded = false;
};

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
        if (auto refused = refusedWrite(failure, staged)) throw *refused;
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
    auto pace = std::make_shared<SoundPace>();
    MediaPipeline::Track soundTrack = MediaPipeline::samples(reader, *sound, source.duration, progress);
    soundTrack.step = [step = std::move(soundTrack.step), &reader, pace] {
        const MediaPipeline::Step result = step();
        pace->reach(reader.deliveredDuration());
        return result;
    };
    // The pump halts a track once it ends, for whatever reason.
    soundTrack.halt = [halt = std::move(soundTrack.halt), pace] {
        halt();
        pace->end();
    };
    std::vector<MediaPipeline::Track> tracks{std::move(soundTrack)};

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
        MediaPipeline::Track stillTrack(video, [&, pace] {
            if (!pace->waitPast(double(shown))) {
                // The last frame lasts until the sound ends, not a second past it; the track is
                // drained as soon as it is done, so its end is set now.
                video->endAt(std::round(reader.deliveredDuration() * 600) / 600);
                return MediaPipeline::Step::Done;
            }
            const bool isAppended = video->append(still->frame(double(shown)));
            ++shown;
            return isAppended ? MediaPipeline::Step::More : MediaPipeline::Step::Failed;
        });
        // A stop wakes a picture waiting for sound.
        stillTrack.halt = [pace] { pace->end(); };
        tracks.push_back(std::move(stillTrack));
    }
    try {
        writer->start();
    } catch (const MediaFailure& failure) {
        if (auto refused = refusedWrite(failure, staged)) throw *refused;
        throw MediaError::writeFailed(failure.reason().value_or("the file couldn’t be started"));
    }
    if (!MediaPipeline::run(tracks, control, writer.get())) {
        writer->cancel();
        return false;
    }
    // Sound that falls short of what the file claims is a source cut short or damaged, not a
    // short video.
    MediaPipeline::finish(*writer, {&reader}, source.claimedSoundDuration, source.claimCheck);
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
