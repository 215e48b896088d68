// Pictures into one PDF, one page each (a page each of a multi-page TIFF): every picture passes
// the image engine's checks, then goes in as compactly as it can.
#include "convert/documents/pdf/pdf_ops.h"

#include "catalog/tool_error.h"
#include "convert/documents/image/image_ops.h"
#include "convert/documents/pdf/private/combined_write.h"
#include "platform/image/image_failure.h"
#include "platform/pdf/pdf_image.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <future>

namespace quarrix::PDFOps {

namespace {

std::string nameOf(const stdfs::path& file) { return file.filename().string(); }

bool startsAsJpeg(const stdfs::path& file) {
    char head[3] = {};
    std::ifstream(file, std::ios::binary).read(head, sizeof head);
    return static_cast<unsigned char>(head[0]) == 0xFF && static_cast<unsigned char>(head[1]) == 0xD8 &&
           static_cast<unsigned char>(head[2]) == 0xFF;
}

// What a picture brings to the PDF, worked out on any thread: MuPDF's images belong to the
// document's thread, so they are made from this there.
struct PreparedPicture {
    enum class Kind {
        FileJpeg,  // the file's own JPEG bytes, checked to decode to the end
        Pixels,    // decoded pixels (`samples`)
        Pages,     // a document of `pageCount` pages, checked to decode to the end, read page by page
    };
    Kind kind = Kind::Pixels;
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> samples;
    int pageCount = 1;
};

// A decoded picture's pixels: RGBA with transparency, else RGB, so the picture is re-encoded
// compactly below.
PreparedPicture pixelsOf(const image::Bitmap& picture, const stdfs::path& file) {
    PreparedPicture prepared;
    prepared.width = picture.width();
    prepared.height = picture.height();
    // Pixels for the PDF are held whole, so their cap is lower than the engine's.
    if (std::int64_t{prepared.width} * prepared.height > pdf::Image::maxPixels)
        throw ToolError::tooLarge(ImageOps::sizeText(prepared.width, prepared.height));
    try {
        prepared.samples = picture.rgba();
    } catch (const image::ImageFailure&) {
        throw ToolError::unreadable(nameOf(file));
    }
    std::vector<std::uint8_t>& pixels = prepared.samples;
    prepared.channels = 4;
    if (!ImageOps::hasTransparency(picture)) {
        for (std::size_t from = 0, to = 0; from < pixels.size(); from += 4, to += 3)
            std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(from), 3,
                        pixels.begin() + static_cast<std::ptrdiff_t>(to));
        pixels.resize(pixels.size() / 4 * 3);
        prepared.channels = 3;
    }
    return prepared;
}

// Every picture passes the image engine's checks first, as the picture tools read it: its pixel
// cap, and data that decodes to the end. The costly part, the decoding, happens here, off the
// document's thread.
PreparedPicture prepare(const stdfs::path& file) {
    if (const int pages = ImageOps::pageCount(file); pages > 1) {
        ImageOps::verifyDecodes(file);
        PreparedPicture prepared;
        prepared.kind = PreparedPicture::Kind::Pages;
        prepared.pageCount = pages;
        return prepared;
    }
    const ImageOps::LoadedImage loaded = ImageOps::load(file);
    if (startsAsJpeg(file)) {
        ImageOps::verifyDecodes(file);
        PreparedPicture prepared;
        prepared.kind = PreparedPicture::Kind::FileJpeg;
        return prepared;
    }
    return pixelsOf(loaded.image, file);
}

// Pixels as a PDF image: with alpha as they are, opaque ones re-encoded as JPEG at 0.9 (as
// they are when that fails).
pdf::Image imageOf(const PreparedPicture& pixels, const stdfs::path& file) {
    std::optional<pdf::Image> image;
    try {
        image.emplace(pdf::Image::fromPixels(pixels.width, pixels.height, pixels.channels, pixels.samples));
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

// The PDF images of one picture, one per page, all made before any page is added: a picture
// goes in whole or not at all. A JPEG is embedded as its own bytes (an oriented one is turned
// when drawn); when MuPDF cannot take it so, its decoded pixels go in instead.
std::vector<pdf::Image> pdfImages(const stdfs::path& file, const PreparedPicture& prepared) {
    std::vector<pdf::Image> images;
    switch (prepared.kind) {
    case PreparedPicture::Kind::FileJpeg: {
        std::optional<pdf::Image> jpeg;
        try {
            jpeg.emplace(pdf::Image::load(file));
        } catch (const pdf::PdfFailure&) {
        }
        if (jpeg && jpeg->isJpeg()) images.push_back(std::move(*jpeg));
        else images.push_back(imageOf(pixelsOf(ImageOps::load(file).image, file), file));
        break;
    }
    case PreparedPicture::Kind::Pixels: images.push_back(imageOf(prepared, file)); break;
    case PreparedPicture::Kind::Pages:
        // Page by page: only one page's pixels are held at a time, the rest already encoded.
        for (int page = 0; page < prepared.pageCount; ++page)
            images.push_back(imageOf(pixelsOf(ImageOps::loadPage(file, page), file), file));
        break;
    }
    return images;
}

// The pictures prepared on up to `threads` threads, a few ahead of the one the document takes
// next, in the given order. With one thread each is prepared when it is taken.
class PicturesAhead {
public:
    PicturesAhead(const std::vector<stdfs::path>& pictures, int threads)
        : m_pictures(pictures), m_window(static_cast<std::size_t>(std::max(threads, 1))) {}

    // The next picture's preparation; its errors are thrown here.
    PreparedPicture next() {
        if (m_window == 1) return prepare(m_pictures[m_taken++]);
        while (m_ahead.size() < m_window && m_started < m_pictures.size())
            m_ahead.push_back(std::async(std::launch::async, prepare, m_pictures[m_started++]));
        std::future<PreparedPicture> front = std::move(m_ahead.front());
        m_ahead.pop_front();
        ++m_taken;
        return front.get();
    }

private:
    const std::vector<stdfs::path>& m_pictures;
    const std::size_t m_window;
    std::size_t m_started = 0;
    std::size_t m_taken = 0;
    // Destroyed first: each waits for its preparation to end.
    std::deque<std::future<PreparedPicture>> m_ahead;
};

}  // namespace

void makePDF(const std::vector<stdfs::path>& pictures, const stdfs::path& destination, PDFPageSize pageSize,
             Margins margins, const GoOn& onPageDone, const JobControl* control, int threads) {
    if (pictures.empty()) throw ToolError::emptyInput();
    pdf::Document document = pdf::Document::create();
    std::optional<ToolError> firstError;
    int pageCount = 0;
    std::int64_t expectedBytes = 0;
    PicturesAhead ahead(pictures, threads);
    for (const stdfs::path& file : pictures) {
        try {
            for (const pdf::Image& image : pdfImages(file, ahead.next())) {
                const ImagePageLayout layout = imagePageLayout(image.width(), image.height(), pageSize, margins);
                try {
                    document.addImagePage(image, layout.page, layout.picture);
                } catch (const pdf::PdfFailure&) {
                    throw ToolError::unreadable(nameOf(file));
                }
                ++pageCount;
            }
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
