// Animated GIF output of the picture tools, through the media layer's GIF writer rather than
// libvips' saver, which gives every frame a palette of its own and stores it whole. Colours are
// kept exactly where the animation's colours fit one palette (or each frame's fit its own);
// only pictures with more colours than that, such as resized frames, are reduced to one palette.
#pragma once

#include <filesystem>

#include <vips/vips8>

namespace quarrix::image {

// Writes the stacked frames of `animation` (see frameHeight) with their delays and loop count.
// Throws ImageFailure WriteFailed; libvips failures pass as vips::VError. A partial file is left
// for the caller to remove.
void writeAnimatedGif(const vips::VImage& animation, const std::filesystem::path& destination);

}  // namespace quarrix::image
