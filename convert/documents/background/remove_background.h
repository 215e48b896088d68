// Cutting the subject out of a photo: the background becomes transparent, and the picture can be
// cropped to the subject. A learned segmentation model finds the subject (platform/vision); this
// engine decides what counts as a subject, applies the mask and says what went wrong in the
// user's words.
#pragma once

#include "convert/documents/background/cut_out.h"
#include "platform/image/bitmap.h"

namespace quarrix::ImageOps {

enum class SubjectFraming { FullFrame, CropToSubject };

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
