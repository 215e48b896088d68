#include "convert/documents/text/text_ops.h"

#include "convert/documents/image/image_ops.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace quarrix::TextOps {

std::string textFromImage(const std::filesystem::path& file) {
    // The image engine decodes every picture format the tools take, upright and within the
    // pixel limit, so a phone photo taken sideways is read the way it is shown.
    const ImageOps::LoadedImage loaded = ImageOps::load(file);
    image::Bitmap picture = loaded.image;
    const double pixels = static_cast<double>(picture.width()) * picture.height();
    if (pixels > static_cast<double>(ocr::maxRecognitionPixels)) {
        // Recognised at reduced resolution, as a large PDF page is drawn: a 20000 × 20000 scan
        // would take gigabytes. The shrinking happens while decoding (at load for JPEG and
        // WebP, row by row for the others), so the full-size pixels never sit in memory.
        const double scale = std::sqrt(static_cast<double>(ocr::maxRecognitionPixels) / pixels);
        picture = ImageOps::resize(picture, {std::floor(picture.width() * scale), std::floor(picture.height() * scale)});
    }
    const std::vector<std::uint8_t> rgba = ImageOps::rgbaPixels(picture);
    const int width = picture.width();
    return recognize({rgba.data(), width, picture.height(), 4, static_cast<std::size_t>(width) * 4});
}

}  // namespace quarrix::TextOps
