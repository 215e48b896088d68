// A picture on its way into a PDF. Made from a file with MuPDF's own decoders (JPEG, PNG, GIF,
// BMP, TIFF, JPEG 2000, PNM, PSD, JBIG2), or from pixels another loader decoded. A JPEG made from
// a file keeps its compressed bytes, so the PDF embeds them unchanged, and its EXIF orientation
// is applied when the page is drawn rather than by re-encoding.
//
// Like Document, an Image belongs to the thread that made it.
#pragma once

#include "platform/pdf/pdf_failure.h"

#include <cstdint>
#include <filesystem>
#include <span>

struct fz_context;
struct fz_image;

namespace quarrix::pdf {

class Image {
public:
    // Throws PdfFailure Unsupported when no decoder knows the data, Damaged when it is broken,
    // TooLarge when decoding it would pass `maxPixels` (checked before any pixel is decoded).
    static Image load(const std::filesystem::path& file);
    // 8-bit samples, rows of width × channels bytes without padding; 1 (gray), 3 (RGB) or 4
    // (RGBA, not premultiplied) channels.
    static Image fromPixels(int width, int height, int channels, std::span<const std::uint8_t> samples);

    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();

    // The upright size in pixels: the EXIF orientation applied.
    int width() const;
    int height() const;
    bool isJpeg() const;
    bool hasAlpha() const;

    // Decodes, drops nothing visible, and encodes the pixels as one JPEG at `quality` (1-100);
    // for opaque pictures only. The orientation stays a drawing instruction.
    Image reencodedAsJpeg(int quality) const;

    static constexpr std::int64_t maxPixels = std::int64_t{1} << 28;

private:
    friend class Document;
    Image(fz_context* context, fz_image* image, bool isJpeg, bool hasAlpha, int orientation)
        : m_context(context), m_image(image), m_isJpeg(isJpeg), m_hasAlpha(hasAlpha), m_orientation(orientation) {}
    fz_context* m_context = nullptr;
    fz_image* m_image = nullptr;
    bool m_isJpeg = false;
    bool m_hasAlpha = false;
    int m_orientation = 1;  // EXIF numbering, 1 to 8
};

}  // namespace quarrix::pdf
