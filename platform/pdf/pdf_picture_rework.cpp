// Shrinking the pictures of a document. Each picture's largest size on any page decides how
// many pixels it needs; a picture shown sharper than the policy's resolution is redrawn at that
// resolution, and every candidate is re-encoded as JPEG. The new stream replaces the old one
// only when it is smaller, so line art that JPEG would bloat keeps its own encoding.
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_image.h"

#include "platform/pdf/private/file_sink.h"
#include "platform/pdf/private/jpeg_encoder.h"
#include "platform/pdf/private/mupdf.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quarrix::pdf {

using namespace detail;

namespace {

struct ShownSize {
    double width = 0;  // points
    double height = 0;
};

using ShownSizes = std::unordered_map<const fz_image*, ShownSize>;

// A device that draws nothing and notes how large each picture appears.
struct MeasuringDevice {
    fz_device base;
    ShownSizes* sizes;
};

void note(ShownSizes& sizes, const fz_image* image, double width, double height) noexcept {
    try {
        ShownSize& size = sizes[image];
        size.width = std::max(size.width, width);
        size.height = std::max(size.height, height);
    } catch (...) {
        // Out of memory while measuring: the picture just keeps its resolution.
    }
}

void measureImage(fz_context*, fz_device* device, fz_image* image, fz_matrix transform, float, fz_color_params) {
    auto* measuring = reinterpret_cast<MeasuringDevice*>(device);
    note(*measuring->sizes, image, std::hypot(transform.a, transform.b), std::hypot(transform.c, transform.d));
}

struct Candidate {
    pdf_obj* object;  // borrowed from the document's xref
    ImageHandle image;
};

// Pictures JPEG can carry without changing what the page shows.
bool isCandidate(fz_context* context, pdf_obj* object, const std::unordered_set<int>& softMasks) {
    if (!pdf_is_stream(context, object)) return false;
    if (!pdf_name_eq(context, pdf_dict_get(context, object, PDF_NAME(Subtype)), PDF_NAME(Image))) return false;
    if (pdf_dict_get_bool(context, object, PDF_NAME(ImageMask))) return false;
    // A colour-key or stencil mask names exact sample values, which JPEG would not keep; a soft
    // mask is a picture of its own and stays as it is.
    if (pdf_dict_get(context, object, PDF_NAME(Mask))) return false;
    if (softMasks.count(pdf_to_num(context, object))) return false;
    if (pdf_dict_get_int(context, object, PDF_NAME(BitsPerComponent)) < 8) return false;
    // The sizes are the file's claims: multiplied in 64 bits, and past the pixel cap the picture
    // is left as it is rather than decoded.
    const std::int64_t pixels = std::int64_t{pdf_dict_get_int(context, object, PDF_NAME(Width))} *
                                pdf_dict_get_int(context, object, PDF_NAME(Height));
    if (pixels < 64 * 64 || pixels > Image::maxPixels) return false;
    pdf_obj* space = pdf_dict_get(context, object, PDF_NAME(ColorSpace));
    if (pdf_is_array(context, space)) space = pdf_array_get(context, space, 0);
    // Spot colours would be turned into process colours.
    if (pdf_name_eq(context, space, PDF_NAME(Separation)) || pdf_name_eq(context, space, PDF_NAME(DeviceN)))
        return false;
    return true;
}

}  // namespace

int Document::reworkPictures(const PictureRework& policy, const StepCheck& step) {
    const auto checkStep = [&](double fraction) {
        if (step && !step(fraction)) throw PdfFailure(PdfFailure::Kind::Stopped, "stopped");
    };

    int objectCount = 0;
    guarded(m_context, [&] { objectCount = pdf_xref_len(m_context, m_document); });

    // Soft masks stay exact: they are shapes more than pictures.
    std::unordered_set<int> softMasks;
    std::vector<pdf_obj*> images;
    for (int number = 1; number < objectCount; ++number) {
        pdf_obj* object = nullptr;
        try {
            guarded(m_context, [&] {
                pdf_obj* reference = pdf_new_indirect(m_context, m_document, number, 0);
                object = reference;
                if (!pdf_is_stream(m_context, reference) ||
                    !pdf_name_eq(m_context, pdf_dict_get(m_context, reference, PDF_NAME(Subtype)), PDF_NAME(Image)))
                    object = nullptr;
                if (object) {
                    pdf_obj* mask = pdf_dict_get(m_context, reference, PDF_NAME(SMask));
                    if (pdf_is_indirect(m_context, mask)) softMasks.insert(pdf_to_num(m_context, mask));
                } else {
                    pdf_drop_obj(m_context, reference);
                }
            });
        } catch (const PdfFailure&) {
            continue;  // a broken object is left for the writer to copy or drop
        }
        if (object) images.push_back(object);
    }
    std::vector<PdfObjectHandle> imageOwners;
    for (pdf_obj* object : images) imageOwners.emplace_back(object, DropWith<pdf_drop_obj>{m_context});

    std::vector<Candidate> candidates;
    for (pdf_obj* object : images) {
        fz_image* image = nullptr;
        try {
            guarded(m_context, [&] {
                if (isCandidate(m_context, object, softMasks)) image = pdf_load_image(m_context, m_document, object);
            });
        } catch (const PdfFailure& failure) {
            if (failure.kind() == PdfFailure::Kind::Stopped) throw;
            continue;
        }
        if (image) candidates.push_back({object, ImageHandle(image, {m_context})});
    }
    if (candidates.empty()) return 0;

    // Measure with the pictures held, so the interpreter meets the very same image objects.
    ShownSizes shown;
    const int pages = pageCount();
    for (int index = 0; index < pages; ++index) {
        checkStep(0.5 * index / std::max(pages, 1));
        pdf_page* page = nullptr;
        guarded(m_context, [&] { page = pdf_load_page(m_context, m_document, index); });
        PageHandle pageOwner(page, {m_context});
        fz_device* device = nullptr;
        guarded(m_context, [&] {
            device = fz_new_device_of_size(m_context, sizeof(MeasuringDevice));
            device->fill_image = measureImage;
        });
        reinterpret_cast<MeasuringDevice*>(device)->sizes = &shown;
        DeviceHandle deviceOwner(device, {m_context});
        guarded(m_context, [&] {
            pdf_run_page(m_context, page, device, fz_identity, nullptr);
            fz_close_device(m_context, device);
        });
    }

    int replaced = 0;
    for (size_t number = 0; number < candidates.size(); ++number) {
        checkStep(0.5 + 0.5 * static_cast<double>(number) / candidates.size());
        Candidate& candidate = candidates[number];
        fz_image* image = candidate.image.get();
        int width = image->w;
        int height = image->h;
        if (const auto it = shown.find(image); it != shown.end()) {
            const double limit = policy.targetDpi * policy.thresholdFactor;
            const double dpiX = it->second.width > 0 ? width / (it->second.width / 72.0) : 0;
            const double dpiY = it->second.height > 0 ? height / (it->second.height / 72.0) : 0;
            if (dpiX > limit && dpiY > limit) {
                width = std::clamp(static_cast<int>(std::ceil(it->second.width / 72.0 * policy.targetDpi)), 1, width);
                height =
                    std::clamp(static_cast<int>(std::ceil(it->second.height / 72.0 * policy.targetDpi)), 1, height);
            }
        }
        if (std::int64_t{width} * height > Image::maxPixels) continue;

        fz_pixmap* pixmap = nullptr;
        bool isGray = false;
        try {
            guarded(m_context, [&] {
                isGray = image->colorspace && fz_colorspace_n(m_context, image->colorspace) == 1;
                fz_colorspace* space = isGray ? fz_device_gray(m_context) : fz_device_rgb(m_context);
                pixmap = fz_new_pixmap(m_context, space, width, height, nullptr, 0);
                fz_clear_pixmap_with_value(m_context, pixmap, 255);
            });
        } catch (const PdfFailure&) {
            continue;
        }
        PixmapHandle pixmapOwner(pixmap, {m_context});
        fz_device* device = nullptr;
        try {
            guarded(m_context, [&] { device = fz_new_draw_device(m_context, fz_identity, pixmap); });
            DeviceHandle deviceOwner(device, {m_context});
            // The stored colours alone: the soft mask stays with the picture, and a mask with
            // /Matte would have the decoder un-blend colours that readers un-blend again.
            struct MaskAside {
                fz_image* image;
                fz_image* mask = std::exchange(image->mask, nullptr);
                ~MaskAside() { image->mask = mask; }
            } maskAside{image};
            guarded(m_context, [&] {
                fz_fill_image(m_context, device, image, fz_scale(static_cast<float>(width), static_cast<float>(height)),
                              1, fz_default_color_params);
                fz_close_device(m_context, device);
            });
        } catch (const PdfFailure& failure) {
            if (failure.kind() == PdfFailure::Kind::Stopped) throw;
            continue;  // a picture MuPDF cannot decode stays as it is
        }

        const int stride = fz_pixmap_stride(m_context, pixmap);
        const std::string bytes =
            encodeJpeg({fz_pixmap_samples(m_context, pixmap), static_cast<size_t>(stride) * height}, width, height,
                       isGray ? 1 : 3, stride, policy.jpegQuality);
        std::int64_t oldSize = 0;
        guarded(m_context, [&] { oldSize = pdf_dict_get_int(m_context, candidate.object, PDF_NAME(Length)); });
        if (oldSize > 0 && static_cast<std::int64_t>(bytes.size()) >= oldSize) continue;

        fz_buffer* buffer = nullptr;
        guarded(m_context, [&] {
            buffer = fz_new_buffer_from_copied_data(
                m_context, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        });
        BufferHandle bufferOwner(buffer, {m_context});
        guarded(m_context, [&] {
            pdf_obj* object = candidate.object;
            pdf_update_stream(m_context, m_document, object, buffer, 1);
            pdf_dict_put(m_context, object, PDF_NAME(Filter), PDF_NAME(DCTDecode));
            pdf_dict_del(m_context, object, PDF_NAME(DecodeParms));
            pdf_dict_del(m_context, object, PDF_NAME(Decode));
            pdf_dict_put_int(m_context, object, PDF_NAME(Width), width);
            pdf_dict_put_int(m_context, object, PDF_NAME(Height), height);
            pdf_dict_put_int(m_context, object, PDF_NAME(BitsPerComponent), 8);
            pdf_dict_put(m_context, object, PDF_NAME(ColorSpace), isGray ? PDF_NAME(DeviceGray) : PDF_NAME(DeviceRGB));
        });
        ++replaced;
        candidate.image.reset();
    }
    return replaced;
}

}  // namespace quarrix::pdf
