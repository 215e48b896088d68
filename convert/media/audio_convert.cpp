// Converting a sound source into one of the five output formats. MP3 and FLAC are fed on the
// job's own thread; M4A, WAV and AIFF go through the media pipeline.
#include "convert/media/audio_ops.h"

#include "catalog/media_error.h"
#include "convert/media/media_pipeline.h"
#include "convert/media/mp3_writer.h"
#include "convert/media/private/sound_pump.h"
#include "convert/media/writing_error.h"
#include "convert/job/staging.h"
#include "platform/media/media_failure.h"
#include "platform/media/media_writer.h"

#include <algorithm>
#include <string>

namespace quarrix {

namespace {

using Path = std::filesystem::path;

// Bundles for writeMP3 the lengths and the check that the other two writers pass on separately.
SoundLength lengthOf(const AudioOps::Source& source) {
    return {source.duration, source.claimedSoundDuration, source.claimCheck};
}

struct ContainerChoice {
    ContainerFormat container;
    AudioCodec codec;
};

// Flac and Mp3 both leave the switch for the final return, but convert sends Mp3 to writeMP3, so
// in this file only Flac gets there.
ContainerChoice containerFor(AudioFormat format) {
    switch (format) {
    case AudioFormat::M4a: return {ContainerFormat::M4a, AudioCodec::Aac};
    case AudioFormat::Wav: return {ContainerFormat::Wav, AudioCodec::PcmLittleEndian};
    case AudioFormat::Aiff: return {ContainerFormat::Aiff, AudioCodec::PcmBigEndian};
    case AudioFormat::Flac:
    case AudioFormat::Mp3: break;
    }
    return {ContainerFormat::Flac, AudioCodec::Flac};
}

// Opens the writer with its one sound track; FLAC, M4A, WAV and AIFF share this.
struct OpenedWriter {
    // Owns the writer on the heap, so its address stays the same when this struct is returned by
    // value.
    std::unique_ptr<MediaWriter> writer;
    // Not owned: it refers to the track that addAudioTrack returned, and is used only while the
    // writer lives.
    AudioWriterInput* input = nullptr;
};

// The steps have a fixed order: create the writer, add the track, set the tags, then start. A
// MediaFailure from creating, adding or starting leaves as another error type, so callers do not
// see the raw one.
OpenedWriter openWriter(const Path& staged, AudioFormat format, const AudioOps::Source& source,
                        AudioOps::OutputShape shape, int bitrate, int codecThreads) {
    const ContainerChoice choice = containerFor(format);
    OpenedWriter opened;
    try {
        opened.writer = std::make_unique<MediaWriter>(staged, choice.container);
    } catch (const MediaFailure& failure) {
        // refusedWrite gets the first say. Only when it returns nothing does the general
        // writeFailed apply, with the failure's own reason or a fixed text.
        if (auto refused = refusedWrite(failure, staged)) throw *refused;
        throw MediaError::writeFailed(failure.reason().value_or("the file couldn’t be started"));
    }
    AudioEncoderSettings settings;
    settings.codec = choice.codec;
    settings.sampleRate = shape.sampleRate;
    settings.channels = shape.channels;
    settings.bitDepth = source.bitDepth;
    // The rate arrives in kbps, so 192 becomes 192000 bits per second; writeFLAC passes 0.
    // Widening to 64 bits comes before the multiplication, so the product cannot overflow an int.
    settings.bitRate = int64_t(bitrate) * 1000;
    settings.threads = codecThreads;
    try {
        opened.input = &opened.writer->addAudioTrack(settings);
    } catch (const MediaFailure&) {
        // The failure's own reason is dropped here, and the message names the format and blames
        // the settings instead.
        throw MediaError::writeFailed(std::string(title(format)) + " at these settings isn’t supported");
    }
    if (format == AudioFormat::M4a) opened.writer->setMetadata(AudioOps::itunesMetadata(source.tags));
    try {
        opened.writer->start();
    } catch (const MediaFailure& failure) {
        if (auto refused = refusedWrite(failure, staged)) throw *refused;
        throw MediaError::writeFailed(failure.reason().value_or("the file couldn’t be started"));
    }
    return opened;
}

// Runs the whole encode on the calling thread: pumpHere hands each decoded block to the lambda,
// which appends it to the track. False means the pump stopped early.
bool writeFLAC(const Path& staged, const AudioOps::Source& source, AudioOps::OutputShape shape, AudioReader& reader,
               const JobControl* control, const ProgressCallback& progress, int codecThreads) {
    OpenedWriter opened = openWriter(staged, AudioFormat::Flac, source, shape, 0, codecThreads);
    const bool isComplete = pumpHere(reader, source.duration, control, progress, [&](const AudioBlock& block) {
        if (!opened.input->append(block)) {
            // append reports trouble by returning false, so a MediaFailure is rebuilt from the
            // writer's stored kind and reason. That lets refusedWrite judge it the same way as a
            // failure thrown while opening.
            const MediaFailure failure(opened.writer->failureKind(), "writing", opened.writer->failureReason());
            if (auto refused = refusedWrite(failure, staged)) throw *refused;
            throw MediaError::writeFailed(failure.reason().value_or("the file couldn’t be finished"));
        }
    });
    if (!isComplete) {
        opened.writer->cancel();
        return false;
    }
    // Reached only after a full pump. The reader and the claimed length go along so that sound
    // shorter than the file claims can fail the conversion.
    MediaPipeline::finish(*opened.writer, {&reader}, source.claimedSoundDuration, source.claimCheck);
    return true;
}

bool writeThroughPipeline(const Path& staged, AudioFormat format, const AudioOps::Source& source,
                          AudioOps::OutputShape shape, int bitrate, AudioReader& reader, const JobControl* control,
                          const ProgressCallback& progress, int codecThreads) {
    OpenedWriter opened = openWriter(staged, format, source, shape, bitrate, codecThreads);
    // The pipeline takes a list of tracks; a sound file supplies just one, joining the reader to
    // the writer's input.
    std::vector<MediaPipeline::Track> tracks{MediaPipeline::samples(reader, *opened.input, source.duration, progress)};
    if (!MediaPipeline::run(tracks, control, opened.writer.get())) {
        opened.writer->cancel();
        return false;
    }
    MediaPipeline::finish(*opened.writer, {&reader}, source.claimedSoundDuration, source.claimCheck);
    return true;
}

}  // namespace

bool AudioOps::convert(const Path& file, const Path& destination, AudioFormat format, int bitrate,
                       const JobControl* control, const ProgressCallback& progress, int codecThreads) {
    // Opening, measuring and building the reader come before Staging::write, so an unreadable
    // source throws before a staging folder is made. Both objects live outside the lambda, which
    // borrows them by reference.
    const Source opened = source(file);
    const OutputShape shape = outputShape(format, opened);
    const auto sound = reader(opened, shape.sampleRate, shape.channels, codecThreads);
    // The value returned by the chosen writer decides whether Staging::write moves the file into
    // place.
    const bool isWritten = Staging::write(destination, [&](const Path& staged) {
        switch (format) {
        case AudioFormat::Mp3:
            return writeMP3(staged, opened.tags, shape, bitrate, *sound, lengthOf(opened), control, progress);
        case AudioFormat::Flac: return writeFLAC(staged, opened, shape, *sound, control, progress, codecThreads);
        case AudioFormat::M4a:
        case AudioFormat::Wav:
        case AudioFormat::Aiff: break;
        }
        return writeThroughPipeline(staged, format, opened, shape, bitrate, *sound, control, progress, codecThreads);
    });
    // Full progress is reported only once the output stands at its final name; a stopped job does
    // not get it.
    if (isWritten && progress) progress(1.0);
    return isWritten;
}

}  // namespace quarrix
