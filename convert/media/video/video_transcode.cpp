// Writing videos: compression (always re-encoded by the plan) and MP4 conversion (tracks copied
// when they already fit). Both read the source once, decide per track whether to copy or
// re-encode, and pump the tracks through the media pipeline into a writer inside staging.
#include "convert/media/video/video_ops.h"
#include "convert/media/video/video_source.h"

#include "catalog/media_error.h"
#include "catalog/video_error.h"
#include "convert/media/media_pipeline.h"
#include "convert/media/media_reasons.h"
#include "convert/media/writing_error.h"
#include "convert/job/staging.h"
#include "platform/media/audio_reader.h"
#include "platform/media/media_failure.h"
#include "platform/media/media_writer.h"
#include "platform/media/packet_reader.h"
#include "platform/media/subtitle_reader.h"
#include "platform/media/video_reader.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quarrix {

namespace {

using Path = std::filesystem::path;

enum class CopyPolicy { Never, WhenPossible };

const ColorTags StandardColor{"bt709", "bt709", "bt709"};

// Container bookkeeping that the muxer writes itself; copying it would claim a brand or an
// encoder that the new file doesn't have.
const std::set<std::string> MuxerTags{"major_brand", "minor_version", "compatible_brands", "encoder"};

// The decisions taken before anything is written, from the source and the plan.
struct Decisions {
    VideoOps::Plan plan;
    bool copiesVideo = false;
    bool copiesSound = false;
    std::vector<TrackInfo> soundTracks;  // empty when the plan leaves the sound out
    ColorTags color;                     // written into a re-encoded video
    ToneMapping toneMapping = ToneMapping::None;
    // MP4 conversion carries text subtitles over as the container's own text tracks; subtitles
    // of pictures (Blu-ray, DVD) have no place in an MP4 and are left out, which the outcome says.
    std::vector<TrackInfo> textSubtitles;
    bool leavesSubtitlesOut = false;
};

Decisions decide(const VideoSource& source, const ToolOptions& options, CopyPolicy policy) {
    Decisions decisions;
    decisions.plan = VideoOps::plan(source.info, options);
    const VideoOps::Plan& plan = decisions.plan;
    // Every sound track counts, also one we can't decode: a sound the user keeps is carried or
    // the file fails, never dropped in silence behind a success message.
    if (plan.audioBitrate) decisions.soundTracks = source.asset->tracks(TrackKind::Audio);

    const bool mayCopy = policy == CopyPolicy::WhenPossible;
    const TrackInfo& video = source.video;
    decisions.copiesVideo =
        mayCopy && (video.codecName == "h264" || (video.codecName == "hevc" && video.video.codecTag == "hvc1"));
    decisions.copiesSound = mayCopy && decisions.soundTracks.size() <= 1 &&
                            std::all_of(decisions.soundTracks.begin(), decisions.soundTracks.end(),
                                        [](const TrackInfo& track) { return track.codecName == "aac"; });

    const ColorTags& own = video.video.color;
    const bool isHDR = source.info.isHDR;
    if (plan.keepsHDR) decisions.color = own.isComplete() ? own : StandardColor;
    else if (isHDR) decisions.color = StandardColor;
    else decisions.color = own.isComplete() ? own : StandardColor;
    if (isHDR && !plan.keepsHDR) decisions.toneMapping = ToneMapping::ToStandard;
    if (mayCopy) {
        for (const auto& track : source.asset->tracks(TrackKind::Subtitle)) {
            if (track.isText && track.canDecode) decisions.textSubtitles.push_back(track);
            else decisions.leavesSubtitlesOut = true;
        }
    }
    return decisions;
}

double soundLength(const Decisions& decisions) {
    double longest = 0;
    for (const auto& track : decisions.soundTracks) longest = std::max(longest, track.duration);
    return longest;
}

// A track's own stated length, or none when the file's length is only a guess.
double ownClaim(const VideoSource& source, double trackDuration) {
    return source.claimedDuration > 0 && std::isfinite(trackDuration) ? trackDuration : 0;
}

// The length the tracks being read claim: the longest of their own stated lengths, else the
// file's. A sound left out, or a subtitle running on, says nothing about the new file's length.
double claimedLength(const VideoSource& source, const Decisions& decisions) {
    if (!(source.claimedDuration > 0)) return 0;
    const double longest = std::max(source.video.duration, soundLength(decisions));
    return longest > 0 ? longest : source.claimedDuration;
}

VideoEncoderSettings encoderSettings(const Decisions& decisions, const TrackInfo& video, int codecThreads) {
    const VideoOps::Plan& plan = decisions.plan;
    VideoEncoderSettings settings;
    const bool isHevc = plan.codec == VideoCodec::Hevc;
    settings.codec = isHevc ? VideoCompression::Hevc : VideoCompression::H264;
    settings.width = plan.width;
    settings.height = plan.height;
    settings.frameRate = plan.frameRate;
    settings.bitRate = plan.videoBitrate;
    // A key frame at least every two seconds, so seeking stays quick.
    settings.keyFrameInterval = std::max(1, static_cast<int>(plan.frameRate * 2));
    settings.profile = !isHevc ? "high" : plan.keepsHDR ? "main10" : "main";
    settings.bitDepth = plan.keepsHDR ? 10 : 8;
    settings.color = decisions.color;
    settings.displayMatrix = video.video.displayMatrix;
    settings.threads = codecThreads;
    return settings;
}

ContainerMetadata containerMetadata(const MediaAsset& asset) {
    ContainerMetadata metadata;
    for (const auto& [key, value] : asset.metadata().tags)
        if (!MuxerTags.contains(key)) metadata.tags.emplace_back(key, value);
    return metadata;
}

// The readers of one file: the video as packets or as pictures, the sound as packets or as one
// mixed stream of samples (or none).
struct Readers {
    std::unique_ptr<PacketReader> videoPackets;
    std::unique_ptr<VideoReader> videoPictures;
    std::unique_ptr<PacketReader> soundPackets;
    std::unique_ptr<AudioReader> soundSamples;
    std::vector<std::unique_ptr<SubtitleReader>> subtitles;

    // A copy is only lossless when what it copies decodes: a track copied with damage in it
    // carries the damage on.
    bool hasCopiedDamage() const {
        return (videoPackets && videoPackets->hasPassedOverDamage()) ||
               (soundPackets && soundPackets->hasPassedOverDamage());
    }

    const MediaReader* video() const {
        return videoPackets ? static_cast<const MediaReader*>(videoPackets.get()) : videoPictures.get();
    }
    const MediaReader* sound() const {
        return soundPackets ? static_cast<const MediaReader*>(soundPackets.get()) : soundSamples.get();
    }
};

std::unique_ptr<AudioReader> soundDecoder(const VideoSource& source, const Decisions& decisions, int codecThreads) {
    std::vector<int> indices;
    for (const auto& track : decisions.soundTracks) indices.push_back(track.index);
    return std::make_unique<AudioReader>(*source.asset, indices,
                                         AudioReaderSettings{48000, decisions.plan.audioChannels, codecThreads});
}

Readers openReaders(const VideoSource& source, Decisions& decisions, int codecThreads) {
    Readers readers;
    try {
        if (decisions.copiesVideo) {
            readers.videoPackets =
                std::make_unique<PacketReader>(*source.asset, source.video.index, DecodeCheck::EveryPacket, codecThreads);
        } else {
            VideoReaderSettings settings;
            settings.format = decisions.plan.keepsHDR ? PixelFormat::Yuv420p10 : PixelFormat::Yuv420p;
            settings.width = decisions.plan.width;
            settings.height = decisions.plan.height;
            settings.threads = codecThreads;
            settings.toneMapping = decisions.toneMapping;
            readers.videoPictures = std::make_unique<VideoReader>(*source.asset, source.video.index, settings);
        }
    } catch (const MediaFailure& failure) {
        throw unreadableVideo(failure);
    }
    if (decisions.soundTracks.empty()) return readers;
    try {
        if (decisions.copiesSound)
            readers.soundPackets = std::make_unique<PacketReader>(*source.asset, decisions.soundTracks.front().index,
                                                                  DecodeCheck::EveryPacket);
        else
            readers.soundSamples = soundDecoder(source, decisions, codecThreads);
    } catch (const MediaFailure&) {
        // A sound the user keeps is never dropped in silence: the file fails instead.
        throw VideoError::unreadable("its sound can’t be decoded");
    }
    return readers;
}

// Adds the sound track to the writer. A copy the container refuses is re-encoded instead, so the
// sound is never lost behind the file's success.
MediaPipeline::Track addSoundTrack(MediaWriter& writer, Readers& readers, const VideoSource& source,
                                   Decisions& decisions, double duration, int codecThreads) {
    if (readers.soundPackets) {
        try {
            return MediaPipeline::samples(*readers.soundPackets, writer.addCopiedTrack(*readers.soundPackets),
                                          duration, {});
        } catch (const MediaFailure&) {
            decisions.copiesSound = false;
            readers.soundPackets.reset();
            try {
                readers.soundSamples = soundDecoder(source, decisions, codecThreads);
            } catch (const MediaFailure&) {
                throw VideoError::unreadable("its sound can’t be decoded");
            }
        }
    }
    AudioEncoderSettings settings;
    settings.codec = AudioCodec::Aac;
    settings.sampleRate = 48000;
    settings.channels = decisions.plan.audioChannels;
    settings.bitRate = decisions.plan.audioBitrate.value_or(128000);
    settings.threads = codecThreads;
    try {
        return MediaPipeline::samples(*readers.soundSamples, writer.addAudioTrack(settings), duration, {});
    } catch (const MediaFailure&) {
        throw VideoError::encoderFailed("its sound couldn’t be converted to AAC");
    }
}

// Adds a text track for each text subtitle track; one that can't be read or carried over is left
// out, as subtitles of pictures are, and the outcome says so.
void addSubtitleTracks(MediaWriter& writer, Readers& readers, const VideoSource& source, Decisions& decisions,
                       std::vector<MediaPipeline::Track>& tracks) {
    for (const TrackInfo& track : decisions.textSubtitles) {
        try {
            auto reader = std::make_unique<SubtitleReader>(*source.asset, track.index);
            SubtitleWriterInput& input = writer.addSubtitleTrack(*reader);
            tracks.emplace_back(&input, [&reader = *reader, &input] {
                if (!reader.next()) return MediaPipeline::Step::Done;
                return input.append(reader) ? MediaPipeline::Step::More : MediaPipeline::Step::Failed;
            });
            readers.subtitles.push_back(std::move(reader));
        } catch (const MediaFailure&) {
            decisions.leavesSubtitlesOut = true;
        }
    }
}

bool writeVideo(const Path& staged, ContainerFormat container, const VideoSource& source, Decisions& decisions,
                Readers& readers, const JobControl* control, const ProgressCallback& progress, int codecThreads) {
    std::unique_ptr<MediaWriter> writer;
    try {
        writer = std::make_unique<MediaWriter>(staged, container, WriterOptions{.isFastStart = true});
    } catch (const MediaFailure& failure) {
        if (auto refused = refusedWrite(failure, staged)) throw *refused;
        throw VideoError::encoderFailed(failure.reason());
    }
    writer->setMetadata(containerMetadata(*source.asset));

    const double duration = source.info.duration;
    std::vector<MediaPipeline::Track> tracks;
    try {
        if (readers.videoPackets)
            tracks.push_back(MediaPipeline::samples(*readers.videoPackets,
                                                    writer->addCopiedTrack(*readers.videoPackets), duration, progress));
        else
            tracks.push_back(MediaPipeline::samples(
                *readers.videoPictures, writer->addVideoTrack(encoderSettings(decisions, source.video, codecThreads)),
                duration, progress));
    } catch (const MediaFailure&) {
        throw VideoError::encoderFailed("these settings aren’t supported");
    }
    if (readers.sound())
        tracks.push_back(addSoundTrack(*writer, readers, source, decisions, duration, codecThreads));
    addSubtitleTracks(*writer, readers, source, decisions, tracks);

    try {
        writer->start();
    } catch (const MediaFailure& failure) {
        if (auto refused = refusedWrite(failure, staged)) throw *refused;
        throw VideoError::encoderFailed(failure.reason());
    }
    if (!MediaPipeline::run(tracks, control, writer.get())) {
        writer->cancel();
        return false;
    }
    // A source whose pictures all failed to decode would otherwise leave a file with no video.
    if (const MediaReader* video = readers.video(); !video->isFailed() && !video->hasDelivered()) {
        writer->cancel();
        throw VideoError::unreadable("it has no playable frames");
    }
    if (readers.hasCopiedDamage() && !readers.video()->isFailed() && !(readers.sound() && readers.sound()->isFailed())) {
        writer->cancel();
        throw MediaError::unreadable("file (" + std::string(MediaReason::Damaged) + ")");
    }
    for (const auto& subtitles : readers.subtitles) {
        if (!subtitles->isFailed()) continue;
        writer->cancel();
        throw MediaError::unreadable("file (" + subtitles->failureReason().value_or(MediaReason::StoppedPartway) + ")");
    }
    // Each track is judged by the length it states itself, so a still picture over a song is a
    // whole video while pictures that break off halfway fail however far the sound runs.
    MediaPipeline::finish(*writer,
                          {{readers.video(), ownClaim(source, source.video.duration), MediaPipeline::LengthCheck::Half},
                           {readers.sound(), ownClaim(source, soundLength(decisions)), MediaPipeline::LengthCheck::Whole}},
                          claimedLength(source, decisions));
    return true;
}

VideoOps::Outcome transcode(const Path& file, const Path& destination, ContainerFormat container,
                            const ToolOptions& options, CopyPolicy policy, const JobControl* control,
                            const ProgressCallback& progress, int codecThreads) {
    const VideoSource source = openVideoSource(file);
    Decisions decisions = decide(source, options, policy);
    Readers readers = openReaders(source, decisions, codecThreads);

    VideoOps::Outcome outcome;
    outcome.finished = Staging::write(destination, [&](const Path& staged) {
        return writeVideo(staged, container, source, decisions, readers, control, progress, codecThreads);
    });
    if (outcome.finished && progress) progress(1.0);
    outcome.copiedVideo = decisions.copiesVideo;
    outcome.leftSubtitlesOut = decisions.leavesSubtitlesOut;
    outcome.copiedAudio = decisions.copiesSound || decisions.soundTracks.empty();
    if (decisions.copiesVideo)
        outcome.codec = source.video.codecName == "hevc" ? VideoCodec::Hevc : VideoCodec::H264;
    else
        outcome.codec = decisions.plan.codec;
    return outcome;
}

}  // namespace

bool VideoOps::compress(const Path& source, const Path& destination, const ToolOptions& options,
                        const JobControl* control, const ProgressCallback& progress, int codecThreads) {
    const ContainerFormat container = outputExtension(destination) == "mov" ? ContainerFormat::Mov : ContainerFormat::Mp4;
    return transcode(source, destination, container, options, CopyPolicy::Never, control, progress, codecThreads)
        .finished;
}

VideoOps::Outcome VideoOps::convertToMP4(const Path& source, const Path& destination, const ToolOptions& options,
                                         const JobControl* control, const ProgressCallback& progress,
                                         int codecThreads) {
    ToolOptions highQuality = options;
    highQuality.videoQuality = 0.85;
    highQuality.videoResolution = VideoResolution::Original;
    highQuality.videoCodec = options.mp4Codec;
    highQuality.videoKeepAudio = true;
    return transcode(source, destination, ContainerFormat::Mp4, highQuality, CopyPolicy::WhenPossible, control,
                     progress, codecThreads);
}

}  // namespace quarrix
