// The reader-to-writer pump every audio and video engine writes through. Each track is pumped on
// its own worker thread, one block at a time under the writer's pace, while the job's thread
// waits, watching for a stop and for a writer failure; finish() then closes the file or reports
// why it couldn't, as MediaError.
//
// Calling order: make the reader(s) and the writer with its inputs; build the tracks; start the
// writer; run(). True: finish(). False (stopped): cancel the writer and report the file stopped;
// staging removes the partial output.
#pragma once

#include "catalog/media_error.h"
#include "convert/job/job_control.h"
#include "convert/media/reading_failure.h"
#include "platform/media/audio_reader.h"
#include "platform/media/media_writer.h"
#include "platform/media/packet_reader.h"
#include "platform/media/video_reader.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace quarrix {

namespace MediaPipeline {

enum class Step {
    More,    // a block was handed over; call again
    Done,    // the source is exhausted
    Failed,  // the writer refused the block
};

struct Track {
    Track() = default;
    Track(MediaWriterInput* input, std::function<Step()> step) : input(input), step(std::move(step)) {}

    MediaWriterInput* input = nullptr;
    std::function<Step()> step;  // moves at most one block into `input`
    // Optional: reads ahead of `step` on a thread of its own, so decoding overlaps encoding. It
    // returns at the end of its source or once `halt` was called; `halt` also wakes a step that
    // waits for it. Both are called by run.
    std::function<void(const JobControl* control)> readAhead;
    std::function<void()> halt;
};

// A track copying decoded blocks from `reader` to `input`. With a progress callback and a
// positive duration, reports presentation time ÷ duration (0 for times before the start, capped
// at 1) whenever it rose by 0.005 or more since the last report, on the track's thread.
Track samples(AudioReader& reader, AudioWriterInput& input, double duration, ProgressCallback progress);
// The pictures are decoded (and converted) a few ahead of the encoder, on a thread of their own.
Track samples(VideoReader& reader, VideoWriterInput& input, double duration, ProgressCallback progress);
// The same for a track copied packet by packet, without decoding.
Track samples(PacketReader& reader, CopiedWriterInput& input, double duration, ProgressCallback progress);

// Pumps every track on its own thread (and its reading ahead on another) until all are done, the
// writer fails, or the job is stopped. Returns false only for a stop. Pausing the job holds
// every track still. The threads have ended when run returns, so the caller may cancel or finish
// the writer, or drop the readers, at once. An exception thrown by a step or a reading ahead is
// passed on to the caller once all tracks have ended.
bool run(std::vector<Track>& tracks, const JobControl* control, MediaWriter* writer);

// readingFailure(): see reading_failure.h.

// Closes the output. A failed reader wins: the writer is cancelled and the file reported
// unreadable ("file (" + reason + ")"); otherwise a writer that cannot complete the file
// throws writeFailed with its reason.
void finish(MediaWriter& writer, const MediaReader* reader);
// The same for the readers of every track, which also cancels a file whose media falls short of
// `claimedDuration` (see readingFailure).
void finish(MediaWriter& writer, std::initializer_list<const MediaReader*> readers, double claimedDuration,
            LengthCheck check);
// The same with each track judged against the length it states itself (see readingFailure).
void finish(MediaWriter& writer, std::initializer_list<TrackRead> tracks, double fileClaim);

}  // namespace MediaPipeline

}  // namespace quarrix
