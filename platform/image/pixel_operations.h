// The pixel work of the image tools: exact resizing, quarter turns and flips, flattening onto a
// colour, desaturation and a cheap transparency probe. Each returns a new Bitmap (or the input
// where nothing changes) and leaves its argument alone.
#pragma once

#include "platform/image/bitmap.h"

namespace quarrix::image {

// Scales to exactly width × height (each at least 1). A picture still as its file decoded it is
// shrunk by the JPEG or WebP decoder while loading, which gives the same picture far faster.
Bitmap resized(const Bitmap& bitmap, int width, int height);

enum class Turn { Left, Right, HalfTurn, FlipHorizontal, FlipVertical };
Bitmap turned(const Bitmap& bitmap, Turn turn);

// Opaque: the picture over a plain colour (components 0…1). Pictures without alpha come back
// unchanged.
struct Colour {
    double red = 1;
    double green = 1;
    double blue = 1;
};
Bitmap flattened(const Bitmap& bitmap, Colour colour);

// Shades of grey by luminance; alpha is kept. The result is a grey picture (one colour channel),
// which every output format stores.
Bitmap desaturated(const Bitmap& bitmap);

// Whether any pixel of a copy at most `probeSide` pixels on its long side has an alpha below
// `opaqueFrom` (out of 255). Pictures without alpha have none.
bool hasTransparentPixel(const Bitmap& bitmap, int probeSide, int opaqueFrom);

}  // namespace quarrix::image
