// Cutting the subject out of a photo: the background becomes transparent, and the picture can be
// cropped to the subject. A learned segmentation model finds the subject (platform/vision); this
// engine decides what counts as a subject, applies the mask and says what went wrong in the
// user's words.
#pragma once

#include "convert/documents/background/cut_out.h"
#include "platform/image/bitmap.h"

#include <cstdint>
#include <filesystem>

namespace quarrix::ImageOps {

enum class SubjectFraming { FullFrame, CropToSubject };

// The largest picture cut out, in pixels. The model takes some 700 MB whatever the picture; the
// picture, its mask and its cut-out take about 12 bytes a pixel beside it, so 50 megapixels
// (a camera's largest photos) keep a cut-out within about 1.3 GB, and a small file that claims a
// gigantic picture is refused before any of it is decoded.
inline constexpr std::int64_t maxCutOutPixels = 50'000'000;

// Decodes the picture to cut out, upright, without its metadata. Throws
// ToolError::tooLargeToCutOut over maxCutOutPixels (from the header alone), and the errors of
// ImageOps::load.
image::Bitmap loadForCutOut(const std::filesystem::path& file);

// Throws ToolError::noSubject() when the mask's strong area is below minimumSubjectFraction,
// ToolError::unsupported(…) naming the set-up command when the model is not installed or cannot
// be loaded, and vision::VisionError unchanged when running the model fails.
// `model`, when given, is a network prepared while the picture was decoded; it is used up.
RgbaPixels removeBackground(const RgbaPixels& picture, SubjectFraming framing, vision::PreparedModel* model = nullptr);
// The same for a decoded picture; the result always has an alpha channel. A picture whose pixels
// turn out damaged while they are read throws ToolError::unreadable(its file name).
image::Bitmap removeBackground(const image::Bitmap& picture, SubjectFraming framing,
                               vision::PreparedModel* model = nullptr);

// Starts loading the segmentation model on a thread of its own, so the load overlaps decoding
// the picture; hand the result to removeBackground. Never throws.
vision::PreparedModel prepareBackgroundRemoval();

// How many pictures the job cuts out at the same time, so the model's threads share the cores.
void setBackgroundRemovalWidth(int width);

}  // namespace quarrix::ImageOps
