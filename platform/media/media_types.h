// Plain value types shared by the media layer's assets, readers and writers. None of them refers
// to FFmpeg, so the engines can use them without seeing a codec.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrix {

enum class TrackKind { Audio, Video, Subtitle, Other };

struct AudioTrackFormat {
    int sampleRate = 0;
    int channels = 0;
    // Stored precision of a lossless or PCM source (16, 20, 24, 32); 0 for lossy codecs, whose
    // decoded precision says nothing about the source.
    int bitsPerSample = 0;
    bool isFloat = false;  // PCM or lossless float samples
};

// The colour description of a video track, by the names of ITU-T H.273 as FFmpeg spells them
// ("bt709", "bt2020", "smpte2084", "arib-std-b67", "bt2020nc"); empty when the file leaves one
// unspecified.
struct ColorTags {
    std::string primaries;
    std::string transfer;
    std::string matrix;

    bool isComplete() const { return !primaries.empty() && !transfer.empty() && !matrix.empty(); }
    // PQ or HLG: the transfer functions of high dynamic range video.
    bool isHighDynamicRange() const { return transfer == "smpte2084" || transfer == "arib-std-b67"; }
    bool operator==(const ColorTags&) const = default;
};

// A display matrix as the container stores it (3×3, 16.16 fixed point, row by row): how the stored
// picture is turned or mirrored for showing.
using DisplayMatrix = std::array<int32_t, 9>;

struct VideoTrackFormat {
    int width = 0;   // stored pixels, before rotation
    int height = 0;
    double frameRate = 0;  // average frames per second; 0 when unknown
    int rotation = 0;      // display rotation in degrees clockwise: 0, 90, 180 or 270
    int64_t bitRate = 0;   // bits per second; 0 when unknown
    int bitDepth = 8;      // bits per luma sample of the stored pictures
    ColorTags color;
    std::optional<DisplayMatrix> displayMatrix;
    std::string codecTag;      // the four-character sample entry ("avc1", "hvc1"); empty when none
    bool isEncrypted = false;  // the samples are encrypted (protected content)
};

struct TrackInfo {
    int index = 0;  // stream index inside the file
    TrackKind kind = TrackKind::Other;
    std::string codecName;  // FFmpeg's short name: "aac", "h264", "pcm_s24le"
    bool canDecode = false;  // FFmpeg has a decoder, and a sound track names its rate and channels
    bool isText = false;     // a subtitle track of text (SubRip, ASS, WebVTT), not of pictures
    double duration = 0;  // seconds, from the stream or its Matroska tag; 0 when the file does not say
    AudioTrackFormat audio;
    VideoTrackFormat video;
};

// A file's descriptive tags as the container stores them, keys lower-cased ("title", "artist",
// "album", "date"), plus its embedded cover picture as encoded bytes.
struct MediaMetadata {
    std::map<std::string, std::string> tags;
    std::optional<std::vector<uint8_t>> coverArt;
};

// Interleaved 32-bit float samples, nominally -1…1. The memory belongs to the reader and stays
// valid until its next call.
struct AudioBlock {
    const float* samples = nullptr;
    int frames = 0;
    int channels = 0;
    double presentationTime = 0;  // seconds from the start of the source
};

enum class PixelFormat { Bgra, Yuv420p, Yuv420p10 };

// The memory behind a decoded picture, kept by its producer's readers and writers; opaque outside
// the media layer.
struct FrameStorage;

// One decoded picture. Planes and strides follow FFmpeg's layout for the pixel format (one plane
// for Bgra, three for Yuv420p and for Yuv420p10, whose samples are 16-bit little-endian words). The memory belongs to its producer until its next call.
struct VideoFrame {
    PixelFormat format = PixelFormat::Bgra;
    int width = 0;
    int height = 0;
    const uint8_t* planes[3] = {};
    int strides[3] = {};
    double presentationTime = 0;  // seconds
    // When set, the planes live as long as this does, past the producer's next call: the picture
    // may be queued, and a writer of the media layer may encode it without copying it.
    std::shared_ptr<const FrameStorage> storage;
};

}  // namespace quarrix
