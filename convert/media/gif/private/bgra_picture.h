// An owned copy of a BGRA picture: readers lend their pictures only until their next call, and
// the GIF engine keeps a frame longer (to repeat it, or while its colours are being reduced).
#pragma once

#include "platform/media/media_types.h"

#include <cstdint>
#include <vector>

namespace quarrix {

struct BgraPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // rows of width × 4 bytes, no padding

    // A view for the media layer, valid while this picture lives unchanged.
    VideoFrame frame(double presentationTime = 0) const;

    // The picture turned clockwise by `rotation` degrees (0, 90, 180 or 270; anything else is
    // taken as 0), as players show a track with that display rotation.
    static BgraPicture upright(const VideoFrame& picture, int rotation);
    // The picture over opaque white, its alpha taken as straight (not premultiplied).
    static BgraPicture overWhite(const VideoFrame& picture);
};

}  // namespace quarrix
