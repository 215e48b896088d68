/*
 * Turns a picture into its cut-out: maskOf runs the model, subjectBox decides whether there is a
 * subject, and cutOut applies the mask. The Bitmap overload unpacks its pixels, goes through the
 * RgbaPixels overload and packs the result again. Errors from the vision layer and for oversized
 * pictures are reworded here for the user.
 */
#include "convert/documents/background/remove_background.h"

#include "catalog/tool_error.h"
#include "convert/documents/image/image_ops.h"
#include "platform/vision/vision_error.h"

#include <string>

namespace quarrix::ImageOps {

namespace {

// The model is installed at set-up time, never downloaded by the program, so the message names
// the one command that installs it.
constexpr const char* modelMissingMessage =
    "Background removal needs its segmentation model, which isn’t installed. Install it with "
    "“bash scripts/install-data/background-model.sh” from the Quarrix folder, then try again.";
constexpr const char* failedMessage = "Background removal failed on this picture.";
constexpr const char* modelUnusableMessage =
    "Background removal couldn’t load its segmentation model. Reinstall it with "
    "“bash scripts/install-data/background-model.sh” from the Quarrix folder, then try again.";

// Every VisionError leaves here as ToolError::unsupported; the kind only selects the message.
vision::ForegroundMask maskOf(const RgbaPixels& picture, vision::PreparedModel* model) {
    // The view points into the picture's own buffer and copies nothing. Rows follow each other
    // without padding, so the stride is width × 4 bytes.
    const vision::PixelView view{picture.pixels.data(), picture.width, picture.height, 4,
                                 static_cast<std::size_t>(picture.width) * 4};
    try {
        return model ? vision::foregroundMask(view, *model) : vision::foregroundMask(view);
    } catch (const vision::VisionError& error) {
        switch (error.kind()) {
        case vision::VisionError::Kind::ModelMissing: throw ToolError::unsupported(modelMissingMessage);
        case vision::VisionError::Kind::ModelUnusable: throw ToolError::unsupported(modelUnusableMessage);
        case vision::VisionError::Kind::BadInput:
        case vision::VisionError::Kind::Failed: break;
        }
        // OpenCV's own words are for the debug log only.
        throw ToolError::unsupported(failedMessage);
    }
}

}  // namespace

RgbaPixels removeBackground(const RgbaPixels& picture, SubjectFraming framing, vision::PreparedModel* model) {
    const auto mask = maskOf(picture, model);
    const auto box = subjectBox(mask);
    // Tested whatever the framing, so FullFrame also refuses a picture without a subject instead
    // of returning one that is almost wholly transparent.
    if (!box) throw ToolError::noSubject();
    // The box is worked out either way, but only CropToSubject passes it on; with none, cutOut
    // keeps the whole frame.
    return cutOut(picture, mask, framing == SubjectFraming::CropToSubject ? box : std::nullopt);
}

image::Bitmap removeBackground(const image::Bitmap& picture, SubjectFraming framing, vision::PreparedModel* model) {
    RgbaPixels pixels{picture.width(), picture.height(), rgbaPixels(picture)};
    const RgbaPixels result = removeBackground(pixels, framing, model);
    pixels = {};  // a 12-megapixel picture holds 48 MB here; free it before the copy below
    return image::Bitmap::fromRgba(result.width, result.height, result.pixels);
}

image::Bitmap loadForCutOut(const std::filesystem::path& file) {
    try {
        return load(file, maxCutOutPixels).image;
    } catch (const ToolError& error) {
        // Only the size error is reworded, to name this engine's lower limit: 50,000,000 /
        // 1,000,000 gives “50 megapixels”. It keeps the payload of the first error. Any other
        // ToolError goes on to the caller unchanged.
        if (error.kind() != ToolError::Kind::TooLarge) throw;
        throw ToolError::tooLargeToCutOut(error.payload(), std::to_string(maxCutOutPixels / 1'000'000) + " megapixels");
    }
}

vision::PreparedModel prepareBackgroundRemoval() { return vision::prepareForegroundModel(); }

void setBackgroundRemovalWidth(int width) { vision::setParallelWidth(width); }

}  // namespace quarrix::ImageOps
