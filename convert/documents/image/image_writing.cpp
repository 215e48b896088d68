/*
 * Writes a picture to a file: flattens it when the format cannot hold its alpha, gathers the
 * encoder settings and turns an ImageFailure into a ToolError.
 */
#include <algorithm>
#include <cmath>

#include "catalog/tool_error.h"
#include "convert/documents/image/image_ops.h"
#include "convert/documents/image/private/image_formats.h"
#include "convert/documents/image/private/picture_errors.h"
#include "platform/image/image_encoder.h"
#include "platform/image/image_failure.h"

namespace quarrix::ImageOps {

void write(const image::Bitmap& picture, const std::filesystem::path& destination, ImageFormat format,
           std::optional<double> quality, const image::Metadata* metadata, int threads) {
    const image::Bitmap toEncode =
        supportsAlpha(format) || !picture.hasAlpha() ? picture : flatten(picture, opaqueWhite);
    // A quality that is absent, NaN or given for a format without one is not copied, so the
    // settings keep their own default.
    image::EncodeSettings settings;
    // Whatever a caller passes, an encoder only ever sees 0…1 (a stored option could hold 7).
    if (quality && supportsQuality(format) && !std::isnan(*quality)) settings.quality = std::clamp(*quality, 0.0, 1.0);
    settings.metadata = metadata;
    settings.threads = threads;
    try {
        image::encode(toEncode, destination, codecFor(format), settings);
    } catch (const image::ImageFailure& failure) {
        // Receives the caller's picture rather than toEncode, which may be a flattened copy, along
        // with a writeFailed error that names the destination.
        throw pictureError(failure, picture, ToolError::writeFailed(destination.filename().string(), failure.reason()));
    }
}

}  // namespace quarrix::ImageOps
