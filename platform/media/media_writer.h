// Writes one media file: a container with encoded audio and video tracks, its tags and cover art.
// Tracks take decoded samples or frames and encode them; each input may be fed from its own
// thread, and the writer serialises their packets into the container under one lock. A writer
// that is destroyed without finish() leaves an incomplete file for the caller to discard.
#pragma once

#include "platform/media/media_failure.h"
#include "platform/media/media_types.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarrix {

enum class ContainerFormat { M4a, Mp4, Mov, Wav, Aiff, Flac };

enum class AudioCodec { Aac, PcmLittleEndian, PcmBigEndian, Flac };

struct AudioEncoderSettings {
    AudioCodec codec = AudioCodec::Aac;
    int sampleRate = 44100;
    int channels = 2;
    int bitDepth = 16;    // integer codecs (PCM, FLAC): 16 or 24
    int64_t bitRate = 0;  // bits per second, lossy codecs
    int threads = 1;
};

enum class VideoCompression { H264, Hevc };

struct VideoEncoderSettings {
    VideoCompression codec = VideoCompression::H264;
    int width = 0;   // even sizes; frames of another size or pixel format are scaled to it
    int height = 0;
    double frameRate = 30;
    int64_t bitRate = 0;       // average bits per second; 0 lets the encoder choose
    int keyFrameInterval = 0;  // frames; 0 lets the encoder choose
    std::string profile;       // "high", "main", "main10"; empty for the encoder's default
    int threads = 1;           // the cores this encode may keep busy
    int bitDepth = 8;          // 8, or 10 (HEVC only): the pictures are coded with 10-bit samples
    ColorTags color;           // written into the stream; unspecified parts stay unspecified
    std::optional<DisplayMatrix> displayMatrix;  // how players turn the stored picture
    // Whether pictures may be coded out of order (B-frames). Pictures at uneven times need it
    // off: the container times each picture by the gap to the next one in coding order.
    bool isReorderingAllowed = true;
};

// Tags with the container's own keys ("title", "artist", "album", "date") and a cover picture.
struct ContainerMetadata {
    std::vector<std::pair<std::string, std::string>> tags;
    std::optional<std::vector<uint8_t>> coverArt;  // PNG or JPEG bytes
};

struct WriterOptions {
    bool isFastStart = false;  // MP4: the index before the media, for playback while loading
};

class MediaWriter;

class MediaWriterInput {
public:
    virtual ~MediaWriterInput() = default;
    // No more media will come: drains the encoder into the file. Safe to call more than once.
    virtual void markFinished() = 0;
};

class AudioWriterInput : public MediaWriterInput {
public:
    // Encodes interleaved float samples at the track's rate and channel count. Returns false
    // when the writer has failed (its reason is on the writer).
    virtual bool append(const float* samples, int frames) = 0;
    bool append(const AudioBlock& block) { return append(block.samples, block.frames); }
};

class VideoWriterInput : public MediaWriterInput {
public:
    // Encodes one picture at its presentation time. Returns false when the writer has failed.
    virtual bool append(const VideoFrame& frame) = 0;
    // Where the track ends, in seconds: the last picture is shown until then. Without it the
    // last picture lasts as long as the one before it. Call before finishing.
    virtual void endAt(double seconds) = 0;
};

class PacketReader;
class SubtitleReader;

// A track whose packets are copied from another file unchanged.
class CopiedWriterInput : public MediaWriterInput {
public:
    // Writes the reader's current packet. Returns false when the writer has failed.
    virtual bool append(const PacketReader& source) = 0;
};

// A text subtitle track, its cues encoded anew in the container's own kind of text track.
class SubtitleWriterInput : public MediaWriterInput {
public:
    // Encodes the reader's current cue. Returns false when the writer has failed.
    virtual bool append(const SubtitleReader& source) = 0;
};

class MediaWriter {
public:
    // Creates the file. Throws MediaFailure (WriteFailed, or WriteRefused when the system refuses it).
    MediaWriter(const std::filesystem::path& path, ContainerFormat format, WriterOptions options = {});
    ~MediaWriter();
    MediaWriter(const MediaWriter&) = delete;
    MediaWriter& operator=(const MediaWriter&) = delete;

    // Tracks and metadata are set before start(). Throws MediaFailure (Unsupported) when no
    // encoder takes the settings. The input lives as long as the writer.
    AudioWriterInput& addAudioTrack(const AudioEncoderSettings& settings);
    VideoWriterInput& addVideoTrack(const VideoEncoderSettings& settings);
    // A track taking the reader's packets as they are, with its codec description, display
    // matrix and language. Throws MediaFailure (Unsupported) when the container can't hold it.
    CopiedWriterInput& addCopiedTrack(const PacketReader& source);
    // A text subtitle track for the reader's cues (MP4 and MOV: mov_text), with the source
    // track's language and disposition. Throws MediaFailure (Unsupported) when the container
    // takes no text track or the cues' styles can't be carried over.
    SubtitleWriterInput& addSubtitleTrack(const SubtitleReader& source);
    void setMetadata(ContainerMetadata metadata);

    // Writes the container's header (and cover picture). Throws MediaFailure (WriteFailed or
    // WriteRefused).
    void start();

    // The file being written.
    const std::filesystem::path& path() const;

    bool isFailed() const;
    std::optional<std::string> failureReason() const;
    // WriteRefused when the system refused the file (its reason says why), else WriteFailed.
    MediaFailure::Kind failureKind() const;

    // Finishes every input and closes the file. Throws MediaFailure (WriteFailed, or
    // WriteRefused when the system refused the file) with the reason of the first failure, when
    // there was one.
    void finish();
    // Abandons the file: no more media is written and nothing is finalised.
    void cancel();

    struct State;  // shared with the inputs inside media_writer.cpp

private:
    std::unique_ptr<State> m_state;
};

}  // namespace quarrix
