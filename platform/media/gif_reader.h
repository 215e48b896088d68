// Reads an animated GIF one frame at a time: every frame comes out whole (the file's own partial
// frames composed with what they leave showing), as BGRA with the GIF's transparency in alpha,
// together with the delay the file states for it. Only one frame is decoded at a time, so long
// GIFs take no more memory than short ones.
#pragma once

#include "platform/media/media_reader.h"
#include "platform/media/media_types.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace quarrix {

struct GifFrame {
    VideoFrame picture;  // Bgra, the GIF's full size; valid until the next call
    double delay = 0;    // seconds as stored; 0 when the frame states none
};

class GifReader : public MediaReader {
public:
    // Opens the file and counts its frames. Throws MediaFailure: Unsupported when it is not a
    // GIF, Unreadable when it cannot be read.
    explicit GifReader(const std::filesystem::path& path, int threads = 1);
    ~GifReader() override;
    GifReader(const GifReader&) = delete;
    GifReader& operator=(const GifReader&) = delete;

    // The frames the file holds, damaged ones included.
    int frameCount() const;
    int width() const;
    int height() const;

    // The next frame that decodes; frames that don't are passed over (see skippedFrames()).
    // Nothing at the end or after a read failure (see isFailed()).
    std::optional<GifFrame> next();
    int skippedFrames() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace quarrix
