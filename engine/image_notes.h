// The notes an image tool's result carries when its output leaves something of the source out:
// the frames of an animation or the pages of a document that the output format cannot hold,
// or the transparency of a picture written to a format without alpha. Said rather than done
// in silence, beside the ✓.
#pragma once

#include <optional>
#include <string>

#include "catalog/option_enums.h"
#include "platform/image/bitmap.h"

namespace quarrix {

// "First frame only: JPEG holds no animation", "First page only: PNG holds one page", … or none
// when `format` keeps all of `picture` that its file held.
std::optional<std::string> leftOutNote(const image::Bitmap& picture, ImageFormat format);

// "Transparency filled with white; choose PNG to keep it" when `format` has no alpha and
// `picture` has see-through pixels; none otherwise.
std::optional<std::string> filledTransparencyNote(const image::Bitmap& picture, ImageFormat format);

// Notes joined as the result line shows them: "one · other".
std::optional<std::string> joinedNotes(std::optional<std::string> first, std::optional<std::string> second);

}  // namespace quarrix
