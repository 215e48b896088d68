#include "convert/media/media_pipeline.h"
#include "convert/media/private/block_queue.h"
#include "convert/media/writing_error.h"

#include "catalog/media_error.h"
#include "platform/diagnostics/debug_log.h"
#include "platform/media/media_failure.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quarrix {

namespace {

using MediaPipeline::StoppedPartway;

void closeFile(MediaWriter& writer) {
    try {
        writer.finish();
    } catch (const MediaFailure& failure) {
        if (auto refused = refusedWrite(failure, writer.path())) throw *refused;
        throw MediaError::writeFailed(failure.reason().value_or("the file couldn’t be finished"));
    }
}

// A writer that failed (on a full disk, say) ended the reading early: what the readers fell short
// of is its doing, not the source's, so its failure is the one reported. A reader that failed by
// itself still wins, and so does damage a reader passed over when the writer failed for no
// reason of the system's: what it choked on came from the damaged source.
void closeFailedWriter(MediaWriter& writer, bool hasFailedReader, bool hasDamagedReader) {
    if (!writer.isFailed() || hasFailedReader) return;
    if (hasDamagedReader && writer.failureKind() != MediaFailure::Kind::WriteRefused && !writer.failureReason()) {
        writer.cancel();
        throw MediaError::unreadable("file (" + std::string(MediaReason::Damaged) + ")");
    }
    closeFile(writer);
}

bool hasFailed(const MediaReader* reader) { return reader && reader->isFailed(); }
bool hasDamage(const MediaReader* reader) { return reader && reader->hasPassedOverDamage(); }

// Remembers the last reported fraction and passes on rises of half a per cent or more.
class ProgressThinner {
public:
    ProgressThinner(double duration, ProgressCallback progress) : m_duration(duration), m_progress(std::move(progress)) {}

    void report(double presentationTime) {
        if (!m_progress || !(m_duration > 0)) return;
        double fraction = presentationTime / m_duration;
        if (!(fraction >= 0)) fraction = 0;
        fraction = std::min(fraction, 1.0);
        if (fraction - m_last >= 0.005) {
            m_last = fraction;
            m_progress(fraction);
        }
    }

private:
    double m_duration;
    ProgressCallback m_progress;
    double m_last = 0;
};

// Decoded pictures waiting for the encoder: up to about 96 MB of them, at least 6 and at most 32
// (a 1080p picture is 3 MB). A few would keep the encoder fed while the decoder catches up on a
// slow picture; more let the decoder run on while x264 holds the pictures back at a file's start,
// where its look-ahead weighs its first forty frames on one thread and the other cores would
// wait. The pictures are the same either way.
constexpr std::size_t PictureBytesAhead = std::size_t(96) << 20;
constexpr std::size_t FewestPicturesAhead = 6;
constexpr std::size_t MostPicturesAhead = 32;
// Decoded sound waiting for its encoder: a few seconds at most, a few hundred kilobytes.
constexpr std::size_t SoundBlocksAhead = 32;

// Sound read ahead: the reader reuses its block's memory at its next call, so the samples are
// held in a copy of their own.
struct HeldSound {
    std::vector<float> samples;
    int frames = 0;
    double presentationTime = 0;
};

// A track whose reader runs on a thread of its own, `depth` blocks ahead of its writer. `hold`
// turns what the reader hands out into a block that outlives its next call; `write` appends one
// to the input.
template <typename Block, typename Reader, typename Hold, typename Write>
MediaPipeline::Track readingAhead(Reader& reader, MediaWriterInput& input, std::size_t depth, double duration,
                                  ProgressCallback progress, Hold hold, Write write) {
    auto thinner = std::make_shared<ProgressThinner>(duration, std::move(progress));
    auto queue = std::make_shared<BlockQueue<Block>>(depth);
    MediaPipeline::Track track(&input, [thinner, queue, write] {
        auto block = queue->pop();
        if (!block) return MediaPipeline::Step::Done;
        thinner->report(block->presentationTime);
        return write(*block) ? MediaPipeline::Step::More : MediaPipeline::Step::Failed;
    });
    track.readAhead = [&reader, queue, hold](const JobControl* control) {
        for (;;) {
            waitWhilePaused(control);
            if (isStopped(control)) break;
            auto block = reader.next();
            if (!block || !queue->push(hold(*block))) break;
        }
        queue->end();
    };
    track.halt = [queue] { queue->halt(); };
    return track;
}

// Runs one track to its end on the calling (worker) thread.
void pump(MediaPipeline::Track& track, const JobControl* control, Flag& stop) {
    for (;;) {
        if (control) {
            control->waitWhilePausedBlocking();
            if (control->isCancelled()) {
                stop.setValue(true);
                break;
            }
        }
        if (stop.value()) break;
        if (track.step() != MediaPipeline::Step::More) break;
    }
    // A reading ahead has nothing more to read for.
    if (track.halt) track.halt();
    // A reading ahead ends early when the job is stopped: the track's end is then no end of its
    // source, and the file counts as stopped.
    if (isStopped(control)) stop.setValue(true);
    // A stopped file is thrown away, so its encoders are not drained.
    if (!stop.value()) track.input->markFinished();
}

}  // namespace

MediaPipeline::Track MediaPipeline::samples(AudioReader& reader, AudioWriterInput& input, double duration,
                                            ProgressCallback progress) {
    return readingAhead<HeldSound>(
        reader, input, SoundBlocksAhead, duration, std::move(progress),
        [](const AudioBlock& block) {
            const std::size_t count = std::size_t(std::max(block.frames, 0)) * std::size_t(std::max(block.channels, 0));
            return HeldSound{std::vector<float>(block.samples, block.samples + count), block.frames,
                             block.presentationTime};
        },
        [&input](const HeldSound& sound) { return input.append(sound.samples.data(), sound.frames); });
}

MediaPipeline::Track MediaPipeline::samples(VideoReader& reader, VideoWriterInput& input, double duration,
                                            ProgressCallback progress) {
    // Every picture carries its own storage, so it is queued as it comes.
    return readingAhead<VideoFrame>(
        reader, input,
        std::clamp(PictureBytesAhead / std::max<std::size_t>(reader.pictureBytes(), 1), FewestPicturesAhead,
                   MostPicturesAhead),
        duration, std::move(progress), [](VideoFrame& picture) { return std::move(picture); },
        [&input](const VideoFrame& picture) { return input.append(picture); });
}

MediaPipeline::Track MediaPipeline::samples(PacketReader& reader, CopiedWriterInput& input, double duration,
                                            ProgressCallback progress) {
    auto thinner = std::make_shared<ProgressThinner>(duration, std::move(progress));
    return {&input, [&reader, &input, thinner] {
                if (!reader.next()) return Step::Done;
                thinner->report(reader.presentationTime());
                return input.append(reader) ? Step::More : Step::Failed;
            }};
}

bool MediaPipeline::run(std::vector<Track>& tracks, const JobControl* control, MediaWriter* writer) {
    if (tracks.empty()) return true;
    Flag stop;
    std::mutex lock;  // guards `open` and `failure`
    std::condition_variable allDone;
    size_t open = tracks.size();
    std::exception_ptr failure;

    auto keepFailure = [&] {
        std::lock_guard guard(lock);
        if (!failure) failure = std::current_exception();
        stop.setValue(true);
    };
    auto haltAll = [&] {
        for (auto& track : tracks)
            if (track.halt) track.halt();
    };

    std::vector<std::thread> workers;
    workers.reserve(tracks.size() * 2);
    for (size_t index = 0; index < tracks.size(); ++index) {
        if (!tracks[index].readAhead) continue;
        workers.emplace_back([&, index] {
            pthread_setname_np(pthread_self(), ("media.read" + std::to_string(index)).c_str());
            try {
                tracks[index].readAhead(control);
            } catch (...) {
                keepFailure();
                haltAll();
            }
        });
    }
    for (size_t index = 0; index < tracks.size(); ++index) {
        workers.emplace_back([&, index] {
            // Named after the track so a debugger or `top -H` shows which one is busy.
            pthread_setname_np(pthread_self(), ("media.track" + std::to_string(index)).c_str());
            try {
                pump(tracks[index], control, stop);
            } catch (...) {
                keepFailure();
                if (tracks[index].halt) tracks[index].halt();
            }
            std::lock_guard guard(lock);
            --open;
            allDone.notify_all();
        });
    }

    bool isFinished = true;
    for (;;) {
        std::unique_lock guard(lock);
        if (allDone.wait_for(guard, std::chrono::milliseconds(250), [&] { return open == 0; })) {
            isFinished = !stop.value();
            break;
        }
        guard.unlock();
        // A failed writer takes no more media: end now and let finish() report why.
        if (writer && writer->isFailed()) break;
        if (isStopped(control)) {
            stop.setValue(true);
            isFinished = false;
            break;
        }
    }
    // Every track notices the stop or the failed writer after at most one block; a reading ahead
    // after the block it is reading.
    if (!isFinished) haltAll();
    for (auto& worker : workers) worker.join();
    if (failure) std::rethrow_exception(failure);
    return isFinished;
}

void MediaPipeline::finish(MediaWriter& writer, const MediaReader* reader) {
    if (reader && reader->isFailed()) {
        writer.cancel();
        throw MediaError::unreadable("file (" + reader->failureReason().value_or(StoppedPartway) + ")");
    }
    closeFile(writer);
}

void MediaPipeline::finish(MediaWriter& writer, std::initializer_list<const MediaReader*> readers,
                           double claimedDuration, LengthCheck check) {
    closeFailedWriter(writer, std::any_of(readers.begin(), readers.end(), hasFailed),
                      std::any_of(readers.begin(), readers.end(), hasDamage));
    if (auto failure = readingFailure(readers, claimedDuration, check)) {
        writer.cancel();
        throw *failure;
    }
    closeFile(writer);
}

void MediaPipeline::finish(MediaWriter& writer, std::initializer_list<TrackRead> tracks, double fileClaim) {
    closeFailedWriter(writer,
                      std::any_of(tracks.begin(), tracks.end(), [](const TrackRead& track) { return hasFailed(track.reader); }),
                      std::any_of(tracks.begin(), tracks.end(), [](const TrackRead& track) { return hasDamage(track.reader); }));
    if (auto failure = readingFailure(tracks, fileClaim)) {
        writer.cancel();
        throw *failure;
    }
    closeFile(writer);
}

}  // namespace quarrix
