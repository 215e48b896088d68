// Pictures into one PDF, one page each: every picture passes the image engine's checks, then goes
// in as compactly as it can.
#include "convert/documents/pdf/pdf_ops.h"

#include "catalog/tool_error.h"
#include "convert/documents/image/image_ops.h"
#include "convert/documents/pdf/private/combined_write.h"
#include "platform/image/image_failure.h"
#include "platform/pdf/pdf_image.h"

#include <algorithm>
#include <fstream>

namespace quarrix::PDFOps {

namespace {

std::string nameOf(const stdfs::path& file) { return file.filename().string(); }

bool startsAsJpeg(const stdfs::path& file) {
    char head[3] = {};
    std::ifstream(file, std::ios::binary).read(head, sizeof head);
    return static_cast<unsigned char>(head[0]) == 0xFF && static_cast<unsigned char>(head[1]) == 0xD8 &&
           static_cast<unsigned char>(head[2]) == 0xFF;
}

// A picture ready to embed compactly. Every picture passes the image engine's checks first, as
// the picture tools read it: its pixel cap, and data that decodes to the end. Then a JPEG is
// embedded as its own bytes (an oriented one is turned when drawn), a picture with alpha as its
// pixels, and any other picture re-encoded as JPEG at 0.9 (its pixels when that fails).
pdf::Image pdfReadyImage(const stdfs::path& file) {
    const ImageOps::LoadedImage loaded = ImageOps::load(file);
    if (startsAsJpeg(file)) {
        std::optional<pdf::Image> jpeg;
        try {
            jpeg.emplace(pdf::Image::load(file));
        } catch (const pdf::PdfFailure&) {
            // MuPDF cannot take this JPEG as it is; its decoded pixels go in below.
        }
        if (jpeg && jpeg->isJpeg()) {
            ImageOps::verifyDecodes(file);
            return std::move(*jpeg);
        }
    }
    const int width = loaded.image.width();
    const int height = loaded.image.height();
    // Pixels for the PDF are held whole, so their cap is lower than the engine's.
    if (std::int64_t{width} * height > pdf::Image::maxPixels)
        throw ToolError::tooLarge(ImageOps::sizeText(width, height));
    std::vector<std::uint8_t> pixels;
    try {
        pixels = loaded.image.rgba();
    } catch (const image::ImageFailure&) {
        throw ToolError::unreadable(nameOf(file));
    }
    int channels = 4;
    if (!ImageOps::hasTransparency(loaded.image)) {
        // Opaque: drop the alpha bytes so the picture is re-encoded compactly below.
        for (std::size_t from = 0, to = 0; from < pixels.size(); from += 4, to += 3)
            std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(from), 3,
                        pixels.begin() + static_cast<std::ptrdiff_t>(to));
        pixels.resize(pixels.size() / 4 * 3);
        channels = 3;
    }
    std::optional<pdf::Image> image;
    try {
        image.emplace(pdf::Image::fromPixels(width, height, channels, pixels));
    } catch (const pdf::PdfFailure&) {
        throw ToolError::unreadable(nameOf(file));
    }
    if (image->hasAlpha()) return std::move(*image);
    try {
        return image->reencodedAsJpeg(90);
    } catch (const pdf::PdfFailure&) {
        return std::move(*image);
    }
}

}  // namespace

void makePDF(const std::vector<stdfs::path>& pictures, const stdfs::path& destination, PDFPageSize pageSize,
             Margins margins, const GoOn& onPageDone, const JobControl* control) {
    if (pictures.empty()) throw ToolError::emptyInput();
    pdf::Document document = pdf::Document::create();
    std::optional<ToolError> firstError;
    int pageCount = 0;
    std::int64_t expectedBytes = 0;
    for (const stdfs::path& file : pictures) {
        try {
            const pdf::Image image = pdfReadyImage(file);
            const ImagePageLayout layout = imagePageLayout(image.width(), image.height(), pageSize, margins);
            try {
                document.addImagePage(image, layout.page, layout.picture);
            } catch (const pdf::PdfFailure&) {
                throw ToolError::unreadable(nameOf(file));
            }
            ++pageCount;
            expectedBytes += detail::sizeOf(file);
        } catch (const ToolError& error) {
            if (!firstError) firstError = error;
        }
        if (onPageDone && !onPageDone()) throw ToolError::stopped();
    }
    if (pageCount == 0) throw firstError ? *firstError : ToolError::emptyInput();
    document.setCreator("Quarrix");
    detail::writeCombined(document, destination, control, expectedBytes, false);
}

}  // namespace quarrix::PDFOps
