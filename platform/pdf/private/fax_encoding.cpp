#include "platform/pdf/private/fax_encoding.h"

#include "platform/pdf/pdf_image.h"

#include <cstdint>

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
        for (int index = 0, count = pdf_array_len(context, filter); index < count; ++index)
            if (isPictureCoding(context, pdf_array_get(context, filter, index))) return;
        const std::int64_t width = pdf_dict_get_int(context, object, PDF_NAME(Width));
        const std::int64_t height = pdf_dict_get_int(context, object, PDF_NAME(Height));
        if (width < 1 || height < 1 || width * height > Image::maxPixels) return;
        if (pdf_dict_get_bool(context, object, PDF_NAME(ImageMask))) {
            isOne = true;
            return;
        }
        if (pdf_dict_get_int(context, object, PDF_NAME(BitsPerComponent)) != 1) return;
        space = pdf_dict_get(context, object, PDF_NAME(ColorSpace));
    });
    if (isOne || !space) return isOne;
    try {
        return componentCount(context, space) == 1;
    } catch (const PdfFailure&) {
        return false;  // a colour space MuPDF cannot read is left for the page to show as before
    }
}

bool storeAsFax(fz_context* context, pdf_document* document, pdf_obj* object) {
    int width = 0;
    int height = 0;
    std::int64_t oldSize = 0;
    fz_buffer* samples = nullptr;
    guarded(context, [&] {
        width = pdf_dict_get_int(context, object, PDF_NAME(Width));
        height = pdf_dict_get_int(context, object, PDF_NAME(Height));
        oldSize = pdf_dict_get_int(context, object, PDF_NAME(Length));
        samples = pdf_load_stream(context, object);
    });
    BufferHandle samplesOwner(samples, {context});
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
    if (samples->len < rowBytes * static_cast<std::size_t>(height)) return false;

    fz_buffer* fax = nullptr;
    guarded(context, [&] { fax = fz_compress_ccitt_fax_g4(context, samples->data, width, height); });
    BufferHandle faxOwner(fax, {context});
    samplesOwner.reset();
    if (oldSize > 0 && static_cast<std::int64_t>(fax->len) >= oldSize) return false;

    guarded(context, [&] {
        pdf_obj* parameters = pdf_new_dict(context, document, 3);
        pdf_dict_put_drop(context, object, PDF_NAME(DecodeParms), parameters);
        pdf_dict_put_int(context, parameters, PDF_NAME(K), -1);
        pdf_dict_put_int(context, parameters, PDF_NAME(Columns), width);
        pdf_dict_put_int(context, parameters, PDF_NAME(Rows), height);
        pdf_update_stream(context, document, object, fax, 1);
        pdf_dict_put(context, object, PDF_NAME(Filter), PDF_NAME(CCITTFaxDecode));
    });
    return true;
}

}  // namespace quarrix::pdf::detail
