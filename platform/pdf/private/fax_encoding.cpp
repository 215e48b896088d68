/*
 * Finds one-bit images in a PDF and swaps their streams for Group 4 fax data when that pays.
 * isBitonal and isPlainGreyBits only inspect an image; storeAsFax runs sampleBits, faxCoded and
 * storeFaxWhenSmaller in turn. thresholded makes bits of the same layout from grey samples
 * instead, for a redrawn image. The functions share no state beyond the context and document
 * passed in, and only the storing step changes the document.
 */
#include "platform/pdf/private/fax_encoding.h"

#include "platform/pdf/pdf_image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarrix::pdf::detail {

namespace {

// Filters whose stream is already a picture coding of its own.
bool isPictureCoding(fz_context* context, pdf_obj* filter) {
    for (pdf_obj* name : {PDF_NAME(CCITTFaxDecode), PDF_NAME(CCF), PDF_NAME(JBIG2Decode), PDF_NAME(DCTDecode),
                          PDF_NAME(DCT), PDF_NAME(JPXDecode)})
        if (pdf_name_eq(context, filter, name)) return true;
    return false;
}

int componentCount(fz_context* context, pdf_obj* space) {
    int count = 0;
    guarded(context, [&] {
        fz_colorspace* loaded = pdf_load_colorspace(context, space);
        count = fz_colorspace_n(context, loaded);
        fz_drop_colorspace(context, loaded);
    });
    return count;
}

}  // namespace

bool isBitonal(fz_context* context, pdf_obj* object) {
    bool isOne = false;
    pdf_obj* space = nullptr;
    guarded(context, [&] {
        if (!pdf_is_stream(context, object) ||
            !pdf_name_eq(context, pdf_dict_get(context, object, PDF_NAME(Subtype)), PDF_NAME(Image)))
            return;
        pdf_obj* filter = pdf_dict_get(context, object, PDF_NAME(Filter));
        if (isPictureCoding(context, filter)) return;
        // Filter may be one name or an array of names. A single name has array length 0 and an
        // array equals no name, so the two checks together cover both forms.
        for (int index = 0, count = pdf_array_len(context, filter); index < count; ++index)
            if (isPictureCoding(context, pdf_array_get(context, filter, index))) return;
        // Held in 64 bits so the product below cannot overflow: 100000 by 100000 is 10000000000,
        // too much for a 32-bit int.
        const std::int64_t width = pdf_dict_get_int(context, object, PDF_NAME(Width));
        const std::int64_t height = pdf_dict_get_int(context, object, PDF_NAME(Height));
        if (width < 1 || height < 1 || width * height > Image::maxPixels) return;
        // A stencil mask has one bit per sample by definition and no ColorSpace, so it must be
        // accepted before the checks that would refuse it.
        if (pdf_dict_get_bool(context, object, PDF_NAME(ImageMask))) {
            isOne = true;
            return;
        }
        if (pdf_dict_get_int(context, object, PDF_NAME(BitsPerComponent)) != 1) return;
        space = pdf_dict_get(context, object, PDF_NAME(ColorSpace));
    });
    // The early returns above leave only the lambda, with space still null, so a refused image
    // answers false here.
    if (isOne || !space) return isOne;
    try {
        return componentCount(context, space) == 1;
    } catch (const PdfFailure&) {
        return false;  // a colour space MuPDF cannot read is left for the page to show as before
    }
}

bool isPlainGreyBits(fz_context* context, pdf_obj* object) {
    bool isPlain = false;
    guarded(context, [&] {
        // An Indexed or CalGray space is an array, not a name, so it fails the last test.
        isPlain = !pdf_dict_get_bool(context, object, PDF_NAME(ImageMask)) &&
                  !pdf_dict_get(context, object, PDF_NAME(Mask)) &&
                  pdf_name_eq(context, pdf_dict_get(context, object, PDF_NAME(ColorSpace)), PDF_NAME(DeviceGray));
    });
    return isPlain;
}

std::optional<std::vector<unsigned char>> sampleBits(fz_context* context, pdf_obj* object) {
    int width = 0;
    int height = 0;
    fz_buffer* samples = nullptr;
    guarded(context, [&] {
        width = pdf_dict_get_int(context, object, PDF_NAME(Width));
        height = pdf_dict_get_int(context, object, PDF_NAME(Height));
        samples = pdf_load_stream(context, object);
    });
    BufferHandle samplesOwner(samples, {context});
    // Rows round up to whole bytes: width 10 and height 3 need (10 + 7) / 8 = 2 bytes a row, 6 in
    // all. Surplus decoded bytes are cut off.
    const std::size_t size = (static_cast<std::size_t>(width) + 7) / 8 * static_cast<std::size_t>(height);
    if (samples->len < size) return std::nullopt;
    return std::vector<unsigned char>(samples->data, samples->data + size);
}

std::vector<unsigned char> thresholded(const std::uint8_t* grey, int width, int height, int stride) {
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
    std::vector<unsigned char> bits(rowBytes * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = grey + static_cast<std::size_t>(y) * stride;
        unsigned char* out = bits.data() + static_cast<std::size_t>(y) * rowBytes;
        // The leftmost pixel is the high bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1. Black pixels
        // and row padding keep their initial 0.
        for (int x = 0; x < width; ++x)
            if (row[x] >= 128) out[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));  // 1 is white
    }
    return bits;
}

std::string faxCoded(fz_context* context, const unsigned char* bits, int width, int height) {
    fz_buffer* fax = nullptr;
    guarded(context, [&] { fax = fz_compress_ccitt_fax_g4(context, bits, width, height); });
    BufferHandle faxOwner(fax, {context});
    // The length is passed because coded data can contain zero bytes; the copy is made before
    // faxOwner releases the buffer.
    return {reinterpret_cast<const char*>(fax->data), fax->len};
}

bool storeFaxWhenSmaller(fz_context* context, pdf_document* document, pdf_obj* object, const std::string& fax,
                         int width, int height, bool isRedrawn) {
    std::int64_t oldSize = 0;
    guarded(context, [&] { oldSize = pdf_dict_get_int(context, object, PDF_NAME(Length)); });
    // An equal size keeps the old stream. A Length that is missing or 0 gives nothing to compare
    // with, so the fax data is stored.
    if (oldSize > 0 && static_cast<std::int64_t>(fax.size()) >= oldSize) return false;
    fz_buffer* buffer = nullptr;
    guarded(context, [&] {
        buffer = fz_new_buffer_from_copied_data(context, reinterpret_cast<const unsigned char*>(fax.data()), fax.size());
    });
    BufferHandle bufferOwner(buffer, {context});
    guarded(context, [&] {
        pdf_obj* parameters = pdf_new_dict(context, document, 3);
        // The image takes over the reference at once, so a failure in the puts below leaks
        // nothing. Parameters of the old filter, such as a Flate predictor, must go because they
        // do not describe fax data.
        pdf_dict_put_drop(context, object, PDF_NAME(DecodeParms), parameters);
        pdf_dict_put_int(context, parameters, PDF_NAME(K), -1);
        pdf_dict_put_int(context, parameters, PDF_NAME(Columns), width);
        pdf_dict_put_int(context, parameters, PDF_NAME(Rows), height);
        // The final 1 says the data is already coded; with 0, MuPDF would delete the DecodeParms
        // just set.
        pdf_update_stream(context, document, object, buffer, 1);
        pdf_dict_put(context, object, PDF_NAME(Filter), PDF_NAME(CCITTFaxDecode));
        if (isRedrawn) {
            pdf_dict_put_int(context, object, PDF_NAME(Width), width);
            pdf_dict_put_int(context, object, PDF_NAME(Height), height);
            // Redrawn bits are final greys, so an old Decode of [1 0] would invert them.
            // ColorSpace is not written here and must already be DeviceGray.
            pdf_dict_del(context, object, PDF_NAME(Decode));
        }
    });
    return true;
}

bool storeAsFax(fz_context* context, pdf_document* document, pdf_obj* object) {
    const std::optional<std::vector<unsigned char>> bits = sampleBits(context, object);
    if (!bits) return false;
    int width = 0;
    int height = 0;
    guarded(context, [&] {
        width = pdf_dict_get_int(context, object, PDF_NAME(Width));
        height = pdf_dict_get_int(context, object, PDF_NAME(Height));
    });
    return storeFaxWhenSmaller(context, document, object, faxCoded(context, bits->data(), width, height), width, height,
                               false);
}

}  // namespace quarrix::pdf::detail
