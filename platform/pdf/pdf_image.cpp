/*
 * Loads picture files or raw pixels as MuPDF images and places them on new PDF pages. A JPEG keeps
 * its own compressed bytes from loading to embedding; other formats are decoded at once and
 * embedded as pixels, which are deflated after MuPDF has stored them. Pixels are not turned
 * upright: the orientation travels with the image as an EXIF number, decides which side counts as
 * the width, and enters the placement matrix on the page. MuPDF calls that allocate or parse run
 * inside guarded(), and what they make goes to an owning handle afterwards, so a later exception
 * still releases it.
 */
#include "platform/pdf/pdf_image.h"

#include "platform/pdf/pdf_document.h"
#include "platform/pdf/private/jpeg_encoder.h"
#include "platform/pdf/private/mupdf.h"
#include "platform/pdf/private/picture_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <map>
#include <span>
#include <string>
#include <utility>

namespace quarrix::pdf {

using namespace detail;

namespace {

// MuPDF numbers orientations by counter-clockwise turns first; EXIF by its own table.
int exifFromMuPdf(int orientation) {
    // The index is MuPDF's number, so the order of the entries matters: 0 (unknown) and 1 are both
    // upright, 2 is one counter-clockwise quarter turn and gives EXIF 8, 4 is three of them and
    // gives EXIF 6. A value outside 0 to 8 counts as upright instead of reading past the table.
    static constexpr int table[] = {1, 1, 8, 3, 6, 2, 5, 4, 7};
    return orientation >= 0 && orientation <= 8 ? table[orientation] : 1;
}

// EXIF 5 to 8 include a quarter turn, so the stored width is shown as the height; 1 to 4 only
// mirror or turn by a half and keep the sides.
bool swapsSides(int exifOrientation) { return exifOrientation >= 5; }

// Maps the stored picture's unit square (PDF image space: x to the right, y up) onto the unit
// square of the upright picture, per EXIF orientation.
fz_matrix uprightMatrix(int exifOrientation) {
    // The six numbers a b c d e f send (x, y) to (ax + cy + e, bx + dy + f); the last two shift
    // the turned square back onto 0..1. For orientation 6, the stored bottom left (0, 0) goes to
    // (0, 1) and the top left (0, 1) to (1, 1): a clockwise quarter turn.
    switch (exifOrientation) {
    case 2: return {-1, 0, 0, 1, 1, 0};
    case 3: return {-1, 0, 0, -1, 1, 1};
    case 4: return {1, 0, 0, -1, 0, 1};
    case 5: return {0, -1, -1, 0, 1, 1};
    case 6: return {0, -1, 1, 0, 0, 1};
    case 7: return {0, 1, 1, 0, 0, 0};
    case 8: return {0, 1, -1, 0, 1, 0};
    default: return fz_identity;
    }
}

PdfFailure tooLarge(std::int64_t width, std::int64_t height) {
    return PdfFailure(PdfFailure::Kind::TooLarge,
                      "picture of " + std::to_string(width) + " × " + std::to_string(height) + " pixels");
}

// The samples per pixel of a raw picture stream in a device space (MuPDF writes pixels so), or 0.
int deviceChannels(fz_context* context, pdf_obj* stream) {
    // A space given as an array (an ICC profile, say) or DeviceCMYK matches neither name and
    // yields 0, which makes packPixels leave the stream as it is.
    pdf_obj* space = pdf_dict_get(context, stream, PDF_NAME(ColorSpace));
    if (pdf_name_eq(context, space, PDF_NAME(DeviceGray))) return 1;
    if (pdf_name_eq(context, space, PDF_NAME(DeviceRGB))) return 3;
    return 0;
}

// MuPDF 1.21 stores a picture's pixels (and its soft mask's) unfiltered, ten times the size of
// the PNG they came from: deflate them with PNG's row predictors instead.
void packPixels(fz_context* context, pdf_obj* stream) {
    fz_buffer* raw = nullptr;
    int width = 0;
    int height = 0;
    int channels = 0;
    guarded(context, [&] {
        // A stream that already has a filter must not be packed again, and the row layout used
        // below holds only for 8-bit samples. Returning here leaves raw null, which ends the
        // function after the guarded block.
        if (pdf_dict_get(context, stream, PDF_NAME(Filter)) ||
            pdf_dict_get_int(context, stream, PDF_NAME(BitsPerComponent)) != 8)
            return;
        channels = deviceChannels(context, stream);
        if (channels == 0) return;
        width = pdf_dict_get_int(context, stream, PDF_NAME(Width));
        height = pdf_dict_get_int(context, stream, PDF_NAME(Height));
        raw = pdf_load_stream(context, stream);
    });
    BufferHandle rawOwner(raw, {context});
    if (!raw || width < 1 || height < 1) return;
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(context, raw, &data);
    // The predictor walks rows of width × channels bytes, so the data must match exactly: 100 × 50
    // RGB needs 15000 bytes. Anything else stays unpacked. The cast comes first so that the
    // product is computed in size_t.
    if (size != static_cast<size_t>(width) * height * channels) return;
    const std::string packed = pngPredictedDeflate({data, size}, width, height, channels);
    fz_buffer* buffer = nullptr;
    guarded(context, [&] {
        buffer = fz_new_buffer_from_copied_data(context, reinterpret_cast<const unsigned char*>(packed.data()),
                                                packed.size());
    });
    BufferHandle bufferOwner(buffer, {context});
    guarded(context, [&] {
        // The final 1 says the bytes are already encoded, so MuPDF stores them as they are; the
        // dictionary must then name the filter and its parameters, or a reader would take the
        // deflated bytes for pixels.
        pdf_update_stream(context, pdf_get_bound_document(context, stream), stream, buffer, 1);
        pdf_dict_put(context, stream, PDF_NAME(Filter), PDF_NAME(FlateDecode));
        pdf_obj* parameters = pdf_dict_put_dict(context, stream, PDF_NAME(DecodeParms), 4);
        // 15 is the PDF value for PNG prediction, where each row starts with a byte naming its own
        // filter. A reader finds the row length from Colors, BitsPerComponent and Columns: 100 RGB
        // pixels make 300 bytes plus that one.
        pdf_dict_put_int(context, parameters, PDF_NAME(Predictor), 15);
        pdf_dict_put_int(context, parameters, PDF_NAME(Colors), channels);
        pdf_dict_put_int(context, parameters, PDF_NAME(BitsPerComponent), 8);
        pdf_dict_put_int(context, parameters, PDF_NAME(Columns), width);
    });
}

// What MuPDF 1.21 leaves out of an embedded JPEG's dictionary: the inversion of Adobe CMYK
// (without it poppler and Ghostscript show the photo nearly black) and the file's ICC profile,
// embedded once per document however many pictures carry it.
void describeJpegColours(fz_context* context, pdf_document* document, fz_image* image, pdf_obj* stream,
                         std::map<std::string, int>& embeddedProfiles) {
    fz_compressed_buffer* compressed = nullptr;
    guarded(context, [&] { compressed = fz_compressed_image_buffer(context, image); });
    // An image without compressed bytes has no JPEG header to read, so its dictionary stays as
    // MuPDF wrote it. The buffer belongs to the image and is not dropped here.
    if (!compressed || !compressed->buffer) return;
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(context, compressed->buffer, &data);
    const JpegColour colour = jpegColour({data, size});
    const int components = colour.components;
    const bool isInverted = colour.isInvertedCmyk;
    bool hasOwnSpace = false;
    guarded(context, [&] {
        // Writes the array 1 0 1 0 1 0 1 0, a pair for each of the four inks: a stored 0 then
        // reads as full ink and 255 as none.
        if (isInverted) {
            pdf_obj* decode = pdf_dict_put_array(context, stream, PDF_NAME(Decode), 8);
            for (int channel = 0; channel < 4; ++channel) {
                pdf_array_push_int(context, decode, 1);
                pdf_array_push_int(context, decode, 0);
            }
        }
        // An array means the colour space is already more than a plain device name, so it is not
        // replaced by the profile below.
        hasOwnSpace = pdf_is_array(context, pdf_dict_get(context, stream, PDF_NAME(ColorSpace)));
    });
    if (colour.iccProfile.empty() || hasOwnSpace) return;
    const auto known = embeddedProfiles.find(colour.iccProfile);
    // Object number 0 is never a usable object in a PDF, so it can stand for "not embedded yet".
    int profileNumber = known == embeddedProfiles.end() ? 0 : known->second;
    if (profileNumber == 0) {
        fz_buffer* profile = nullptr;
        guarded(context, [&] {
            profile = fz_new_buffer_from_copied_data(
                context, reinterpret_cast<const unsigned char*>(colour.iccProfile.data()), colour.iccProfile.size());
        });
        BufferHandle profileOwner(profile, {context});
        guarded(context, [&] {
            pdf_obj* header = pdf_new_dict(context, document, 2);
            pdf_obj* added = nullptr;
            // fz_try is built on setjmp: without fz_var, the value given to added inside the block
            // could be lost by the time fz_always drops it after an error.
            fz_var(added);
            fz_try(context) {
                pdf_dict_put_int(context, header, PDF_NAME(N), components);
                pdf_dict_put(context, header, PDF_NAME(Alternate),
                             components == 1   ? PDF_NAME(DeviceGray)
                             : components == 3 ? PDF_NAME(DeviceRGB)
                                               : PDF_NAME(DeviceCMYK));
                added = pdf_add_stream(context, document, profile, header, 0);
                // Only the number is kept. The document holds the stream itself, so both
                // references can be dropped below.
                profileNumber = pdf_to_num(context, added);
            }
            fz_always(context) {
                pdf_drop_obj(context, added);
                pdf_drop_obj(context, header);
            }
            fz_catch(context) { fz_rethrow(context); }
        });
        // Reached only once the stream is in the document, so a failed attempt leaves no number
        // behind that leads nowhere.
        embeddedProfiles.emplace(colour.iccProfile, profileNumber);
    }
    guarded(context, [&] {
        pdf_obj* space = pdf_dict_put_array(context, stream, PDF_NAME(ColorSpace), 2);
        pdf_array_push(context, space, PDF_NAME(ICCBased));
        pdf_array_push_drop(context, space, pdf_new_indirect(context, document, profileNumber, 0));
    });
}

}  // namespace

Image Image::load(const std::filesystem::path& file) {
    fz_context* context = threadContext();
    const std::string name = file.string();
    fz_buffer* buffer = nullptr;
    // Sized to the file at once and filled by large reads: a photo is megabytes, and MuPDF's own
    // reader takes it 4 KB at a time into a buffer that doubles as it goes.
    std::error_code sizeError;
    const auto measured = std::filesystem::file_size(file, sizeError);
    const std::unique_ptr<std::FILE, decltype([](std::FILE* stream) { std::fclose(stream); })> stream(
        std::fopen(name.c_str(), "rb"));
    if (!stream) throw PdfFailure(PdfFailure::Kind::Failed, "cannot open " + name + ": " + std::strerror(errno));
    // The extra byte lets a file of unchanged size end the loop on its first pass: 1000 bytes read
    // into room for 1001 leave the buffer short of full. Without it the buffer would fill exactly
    // and be grown just to discover the end. When the size is unknown, reading starts with 64 KB.
    guarded(context, [&] { buffer = fz_new_buffer(context, sizeError ? 65536 : static_cast<size_t>(measured) + 1); });
    BufferHandle bufferOwner(buffer, {context});
    while (true) {
        buffer->len += std::fread(buffer->data + buffer->len, 1, buffer->cap - buffer->len, stream.get());
        if (buffer->len < buffer->cap) break;
        // Grown since it was measured, or not a regular file: read on to its end.
        guarded(context, [&] { fz_grow_buffer(context, buffer); });
    }
    // fread comes back short on an error just as at the end of the file, so only this check keeps
    // a half-read picture from going on as a whole one.
    if (std::ferror(stream.get())) throw PdfFailure(PdfFailure::Kind::Failed, "cannot read " + name + ": " + std::strerror(errno));

    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(context, buffer, &data);
    unsigned char head[8] = {};
    // The recogniser is given no length and looks at eight bytes, so a shorter file is padded with
    // zeros rather than read past its end.
    std::memcpy(head, data, size < sizeof head ? size : sizeof head);
    int format = FZ_IMAGE_UNKNOWN;
    guarded(context, [&] { format = fz_recognize_image_format(context, head); });
    if (format == FZ_IMAGE_UNKNOWN)
        throw PdfFailure(PdfFailure::Kind::Unsupported, name + ": no MuPDF decoder for this format");

    fz_image* image = nullptr;
    // The format was recognised, so a failure from here on means broken contents and is reported
    // as Damaged; only TooLarge keeps its kind, because the file itself may be sound.
    try {
        guarded(context, [&] { image = fz_new_image_from_buffer(context, buffer); });
    } catch (const PdfFailure& failure) {
        if (failure.kind() == PdfFailure::Kind::TooLarge) throw;
        throw PdfFailure(PdfFailure::Kind::Damaged, failure.what());
    }
    ImageHandle imageOwner(image, {context});
    const int orientation = exifFromMuPdf(image->orientation);
    // release() hands the reference to the Image, which drops it in its destructor. The pixels are
    // not decoded here, so the pixel limit is first applied to a JPEG in reencodedAsJpeg().
    if (format == FZ_IMAGE_JPEG) return Image(context, imageOwner.release(), true, false, orientation);

    // Other formats are decoded now: the PDF needs their pixels anyway, and whether they carry
    // alpha decides how they are embedded.
    if (std::int64_t{image->w} * image->h > maxPixels) throw tooLarge(image->w, image->h);
    fz_pixmap* pixmap = nullptr;
    try {
        guarded(context, [&] { pixmap = fz_get_unscaled_pixmap_from_image(context, image); });
    } catch (const PdfFailure& failure) {
        if (failure.kind() == PdfFailure::Kind::TooLarge) throw;
        throw PdfFailure(PdfFailure::Kind::Damaged, failure.what());
    }
    PixmapHandle pixmapOwner(pixmap, {context});
    const bool hasAlpha = fz_pixmap_alpha(context, pixmap) != 0;
    fz_image* decoded = nullptr;
    guarded(context, [&] { decoded = fz_new_image_from_pixmap(context, pixmap, nullptr); });
    // The new image holds the decoded pixels as stored, still unturned, so the orientation read
    // from the file has to go along with it.
    return Image(context, decoded, false, hasAlpha, orientation);
}

Image Image::fromPixels(int width, int height, int channels, std::span<const std::uint8_t> samples) {
    // Samples are tightly packed rows of grey, RGB or RGBA. A buffer longer than needed is
    // accepted and its tail ignored; a shorter one is refused, since the row copies below would
    // read past it.
    if (width < 1 || height < 1 || (channels != 1 && channels != 3 && channels != 4) ||
        samples.size() < static_cast<size_t>(width) * height * channels)
        throw PdfFailure(PdfFailure::Kind::Failed, "pixel buffer does not match its size");
    // Multiplied in 64 bits, because 50000 × 50000 is 2.5 billion and does not fit a 32-bit int.
    if (std::int64_t{width} * height > maxPixels) throw tooLarge(width, height);
    fz_context* context = threadContext();
    fz_pixmap* pixmap = nullptr;
    const bool hasAlpha = channels == 4;
    guarded(context, [&] {
        fz_colorspace* space = channels == 1 ? fz_device_gray(context) : fz_device_rgb(context);
        pixmap = fz_new_pixmap(context, space, width, height, nullptr, hasAlpha ? 1 : 0);
    });
    PixmapHandle pixmapOwner(pixmap, {context});
    const int stride = fz_pixmap_stride(context, pixmap);
    unsigned char* target = fz_pixmap_samples(context, pixmap);
    // Copied row by row because MuPDF's stride is its own and need not equal width × channels.
    for (int row = 0; row < height; ++row) {
        unsigned char* line = target + static_cast<size_t>(row) * stride;
        std::memcpy(line, samples.data() + static_cast<size_t>(row) * width * channels,
                    static_cast<size_t>(width) * channels);
        // MuPDF keeps alpha premultiplied.
        if (hasAlpha)
            for (int column = 0; column < width; ++column) {
                unsigned char* pixel = line + column * 4;
                // Adding 127 before dividing rounds to the nearest value: a component of 200 at
                // alpha 128 becomes (25600 + 127) / 255 = 100. Alpha 255 leaves colours unchanged
                // and alpha 0 turns them to 0. The alpha byte itself is not touched.
                for (int component = 0; component < 3; ++component)
                    pixel[component] = static_cast<unsigned char>((pixel[component] * pixel[3] + 127) / 255);
            }
    }
    fz_image* image = nullptr;
    guarded(context, [&] { image = fz_new_image_from_pixmap(context, pixmap, nullptr); });
    return Image(context, image, false, hasAlpha, 1);
}

// The source is left without an image, so its destructor drops nothing. After that it may only be
// destroyed or assigned to, because width() and height() read the image without a check.
Image::Image(Image&& other) noexcept
    : m_context(std::exchange(other.m_context, nullptr)), m_image(std::exchange(other.m_image, nullptr)),
      m_isJpeg(other.m_isJpeg), m_hasAlpha(other.m_hasAlpha), m_orientation(other.m_orientation) {}

Image& Image::operator=(Image&& other) noexcept {
    // Moving an image onto itself would otherwise drop its picture and then keep the dangling
    // pointer. The old picture is dropped before the context changes, since it belongs to the old
    // one.
    if (this != &other) {
        if (m_image) fz_drop_image(m_context, m_image);
        m_context = std::exchange(other.m_context, nullptr);
        m_image = std::exchange(other.m_image, nullptr);
        m_isJpeg = other.m_isJpeg;
        m_hasAlpha = other.m_hasAlpha;
        m_orientation = other.m_orientation;
    }
    return *this;
}

Image::~Image() {
    if (m_image) fz_drop_image(m_context, m_image);
}

// The size as shown: a photo stored as 4000 × 3000 with orientation 6 is 3000 wide and 4000 high.
int Image::width() const { return swapsSides(m_orientation) ? m_image->h : m_image->w; }
int Image::height() const { return swapsSides(m_orientation) ? m_image->w : m_image->h; }
bool Image::isJpeg() const { return m_isJpeg; }
bool Image::hasAlpha() const { return m_hasAlpha; }

// Decodes the picture, brings it to grey or RGB, encodes it and wraps the new bytes as a JPEG
// image. This image is unchanged. The pixels stay in stored order, so the orientation is passed on
// to the result.
Image Image::reencodedAsJpeg(int quality) const {
    if (std::int64_t{m_image->w} * m_image->h > maxPixels) throw tooLarge(m_image->w, m_image->h);
    fz_pixmap* decoded = nullptr;
    guarded(m_context, [&] { decoded = fz_get_unscaled_pixmap_from_image(m_context, m_image); });
    PixmapHandle decodedOwner(decoded, {m_context});
    fz_pixmap* plain = nullptr;
    guarded(m_context, [&] {
        fz_colorspace* source = fz_pixmap_colorspace(m_context, decoded);
        const bool isGray = source && fz_colorspace_n(m_context, source) == 1;
        fz_colorspace* target = isGray ? fz_device_gray(m_context) : fz_device_rgb(m_context);
        // The last argument leaves alpha out, so the encoder gets one component for grey and three
        // for everything else, CMYK included.
        plain = fz_convert_pixmap(m_context, decoded, target, nullptr, nullptr, fz_default_color_params, 0);
    });
    PixmapHandle plainOwner(plain, {m_context});
    const int width = fz_pixmap_width(m_context, plain);
    const int height = fz_pixmap_height(m_context, plain);
    const int stride = fz_pixmap_stride(m_context, plain);
    const std::string bytes =
        encodeJpeg({fz_pixmap_samples(m_context, plain), static_cast<size_t>(stride) * height}, width, height,
                   fz_pixmap_components(m_context, plain), stride, quality);
    fz_buffer* buffer = nullptr;
    guarded(m_context, [&] {
        buffer = fz_new_buffer_from_copied_data(m_context, reinterpret_cast<const unsigned char*>(bytes.data()),
                                                bytes.size());
    });
    BufferHandle bufferOwner(buffer, {m_context});
    fz_image* image = nullptr;
    guarded(m_context, [&] { image = fz_new_image_from_buffer(m_context, buffer); });
    return Image(m_context, image, true, false, m_orientation);
}

void Document::addImagePage(const Image& image, Size page, Rect box) {
    // fz_concat applies its first matrix first: upright within the unit square, then stretched and
    // moved to the box. Orientation 6 in a box at (10, 20) of 200 × 300 gives 0 -300 200 0 10 320,
    // which puts the stored bottom left at the box's top left corner.
    const fz_matrix placement = fz_concat(uprightMatrix(image.m_orientation),
                                          fz_make_matrix(static_cast<float>(box.width), 0, 0,
                                                         static_cast<float>(box.height), static_cast<float>(box.x),
                                                         static_cast<float>(box.y)));
    fz_buffer* contents = nullptr;
    guarded(m_context, [&] {
        contents = fz_new_buffer(m_context, 128);
        fz_append_printf(m_context, contents, "q\n%g %g %g %g %g %g cm\n/Im0 Do\nQ\n", placement.a, placement.b,
                         placement.c, placement.d, placement.e, placement.f);
    });
    BufferHandle contentsOwner(contents, {m_context});
    pdf_obj* resources = nullptr;
    guarded(m_context, [&] { resources = pdf_new_dict(m_context, m_document, 1); });
    PdfObjectHandle resourcesOwner(resources, {m_context});
    pdf_obj* imageObject = nullptr;
    pdf_obj* maskObject = nullptr;
    guarded(m_context, [&] {
        imageObject = pdf_add_image(m_context, m_document, image.m_image);
        pdf_obj* objects = pdf_dict_put_dict(m_context, resources, PDF_NAME(XObject), 1);
        // The dictionary takes over the reference, so from here imageObject and maskObject are
        // only borrowed, and resourcesOwner has to outlive their use below. The name must match
        // the one drawn in the contents.
        pdf_dict_puts_drop(m_context, objects, "Im0", imageObject);
        maskObject = pdf_dict_get(m_context, imageObject, PDF_NAME(SMask));
    });
    if (image.m_isJpeg) {
        describeJpegColours(m_context, m_document, image.m_image, imageObject, m_embeddedProfiles);
    } else {
        packPixels(m_context, imageObject);
        // Present only when MuPDF stored the picture's alpha as a separate soft mask, a stream of
        // its own that needs packing too.
        if (maskObject) packPixels(m_context, maskObject);
    }
    pdf_obj* pageObject = nullptr;
    guarded(m_context, [&] {
        const fz_rect mediaBox{0, 0, static_cast<float>(page.width), static_cast<float>(page.height)};
        pageObject = pdf_add_page(m_context, m_document, mediaBox, 0, resources, contents);
    });
    PdfObjectHandle pageOwner(pageObject, {m_context});
    // -1 inserts after the last page. pdf_add_page only makes the page object, so a failure in an
    // earlier step leaves the document's page count as it was.
    guarded(m_context, [&] { pdf_insert_page(m_context, m_document, -1, pageObject); });
}

}  // namespace quarrix::pdf
