// Decodes one video track into pictures of a chosen pixel format and size, in presentation
// order. Each picture carries its storage, so it stays valid for as long as it is kept; a picture
// already in the asked format and size is the decoder's own, shared rather than copied.
#pragma once

#include "platform/media/media_asset.h"
#include "platform/media/media_reader.h"
#include "platform/media/media_types.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace quarrix {

enum class ToneMapping {
    None,
    ToStandard,  // high dynamic range pictures become BT.709 standard range before scaling
};

struct VideoReaderSettings {
    PixelFormat format = PixelFormat::Bgra;
    int width = 0;   // 0: the track's own size
    int height = 0;
    int threads = 1;  // decoder threads; 0 lets FFmpeg choose
    ToneMapping toneMapping = ToneMapping::None;
};

// A decoded picture before conversion: the decoder's own buffer, held by reference.
class DecodedPicture {
public:
    double presentationTime() const { return m_presentationTime; }

private:
    friend class VideoReader;
    std::shared_ptr<const FrameStorage> m_storage;
    double m_presentationTime = 0;
};

class VideoReader : public MediaReader {
public:
    // Throws MediaFailure when the file or the track's decoder cannot be opened.
    VideoReader(const MediaAsset& asset, int trackIndex, VideoReaderSettings settings);
    ~VideoReader() override;
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    // The next picture; nothing at the end of the track or after a failure (see isFailed()).
    std::optional<VideoFrame> next();

    // The next picture as decoded, not yet in the reader's format and size, for a caller that
    // converts only some of them (a GIF of a faster clip passes most frames over); nothing at the
    // end of the track or after a failure. Kept pictures stay valid after later calls.
    std::optional<DecodedPicture> nextDecoded();
    // A picture this reader decoded, in the reader's format and size; nothing after a failure
    // (see isFailed()).
    std::optional<VideoFrame> convert(const DecodedPicture& picture);

    // The memory one picture of the reader's format and size takes, in bytes.
    std::size_t pictureBytes() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace quarrix
