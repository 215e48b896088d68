// Shrinking the pictures of a document. Each picture's largest size on any page decides how
// many pixels it needs; a picture shown sharper than the policy's resolution is redrawn at that
// resolution, and every candidate is re-encoded as JPEG. The new stream replaces the old one
// only when it is smaller, so line art that JPEG would bloat keeps its own encoding. A colour
// picture that shows no colour is stored as grey. Pictures of one bit per pixel keep every pixel:
// they are re-stored as fax coding when that is smaller, and redrawn at a printer's resolution
// only when shown far sharper than it.
//
// Memory stays that of one page's pictures while measuring and, while re-encoding, of the
// pictures in flight: one per helper thread, and no more samples than `inFlightBytes` (one
// picture always goes, however large). Each picture is loaded when its turn comes and leaves
// MuPDF's store (which would otherwise keep every decoded picture up to its size limit) as soon
// as it is done.
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_image.h"

#include "platform/pdf/private/fax_encoding.h"
#include "platform/pdf/private/file_sink.h"
#include "platform/pdf/private/mupdf.h"
#include "platform/pdf/private/picture_encoding.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <future>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quarrix::pdf {

using namespace detail;

namespace {

// Samples the helper threads may hold at once: seven colour pages of a 300 dpi scan.
constexpr std::int64_t inFlightBytes = std::int64_t{256} << 20;

struct ShownSize {
    double width = 0;  // points
    double height = 0;
};

// The largest size each picture object is shown at, by object number.
using ShownSizes = std::unordered_map<int, ShownSize>;

void grow(ShownSize& size, const ShownSize& seen) {
    size.width = std::max(size.width, seen.width);
    size.height = std::max(size.height, seen.height);
}

// The pictures one page draws, each with its largest size there. Each is kept alive until the
// page is done, so no two of them can share an address.
class SeenPictures {
public:
    explicit SeenPictures(fz_context* context) : m_context(context) {}
    ~SeenPictures() {
        for (auto& [image, size] : m_sizes) fz_drop_image(m_context, image);
    }
    SeenPictures(const SeenPictures&) = delete;
    SeenPictures& operator=(const SeenPictures&) = delete;

    // Called from inside MuPDF's interpreter: nothing may escape.
    void note(fz_image* image, const ShownSize& size) noexcept {
        try {
            const auto [it, isNew] = m_sizes.try_emplace(image, size);
            if (isNew) fz_keep_image(m_context, image);
            else grow(it->second, size);
        } catch (...) {
            // Out of memory while measuring: the picture just keeps its resolution.
        }
    }
    const std::unordered_map<fz_image*, ShownSize>& sizes() const { return m_sizes; }

private:
    fz_context* m_context;
    std::unordered_map<fz_image*, ShownSize> m_sizes;
};

// A device that draws nothing and notes how large each picture appears.
struct MeasuringDevice {
    fz_device base;
    SeenPictures* seen;
};

void measureImage(fz_context*, fz_device* device, fz_image* image, fz_matrix transform, float, fz_color_params) {
    auto* measuring = reinterpret_cast<MeasuringDevice*>(device);
    measuring->seen->note(image, {std::hypot(transform.a, transform.b), std::hypot(transform.c, transform.d)});
}

bool remember(std::unordered_set<int>& numbers, int number) noexcept {
    try {
        return numbers.insert(number).second;
    } catch (...) {
        return false;
    }
}

// Adds the picture objects `resources` names to `pictures`, and those of the forms it draws,
// each form once. Runs inside guarded(); the sets only grow.
void collectPictures(fz_context* context, pdf_obj* resources, std::unordered_set<int>& pictures,
                     std::unordered_set<int>& forms, int depth) {
    pdf_obj* objects = pdf_dict_get(context, resources, PDF_NAME(XObject));
    const int count = pdf_dict_len(context, objects);
    for (int index = 0; index < count; ++index) {
        pdf_obj* object = pdf_dict_get_val(context, objects, index);
        if (!pdf_is_indirect(context, object)) continue;  // a stream always is
        pdf_obj* subtype = pdf_dict_get(context, object, PDF_NAME(Subtype));
        if (pdf_name_eq(context, subtype, PDF_NAME(Image))) {
            remember(pictures, pdf_to_num(context, object));
        } else if (pdf_name_eq(context, subtype, PDF_NAME(Form)) && depth < 16 &&
                   remember(forms, pdf_to_num(context, object))) {
            collectPictures(context, pdf_dict_get(context, object, PDF_NAME(Resources)), pictures, forms, depth + 1);
        }
    }
}

// Drops the store's copy of a picture object. Called while a reference of ours is still held:
// dropping that one afterwards frees the picture and every decoded pixmap of it, so the store
// never holds more than the picture at hand.
void evictPicture(fz_context* context, pdf_obj* object) noexcept {
    fz_try(context) { pdf_remove_item(context, fz_drop_image_imp, object); }
    fz_catch(context) {}
}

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

using Candidates = std::unordered_map<int, pdf_obj*>;  // by object number, borrowed

// Notes into `shown` how large page `index` draws each candidate. Only the pictures of this
// page are loaded meanwhile, and they leave the store afterwards: a long scan is measured in
// the memory of its largest page.
void measurePage(fz_context* context, pdf_document* document, int index, const Candidates& candidates,
                 ShownSizes& shown) {
    std::unordered_set<int> named;
    std::unordered_set<int> forms;
    guarded(context, [&] {
        pdf_obj* page = pdf_lookup_page_obj(context, document, index);
        collectPictures(context, pdf_dict_get_inheritable(context, page, PDF_NAME(Resources)), named, forms, 0);
    });

    // Loaded before the page runs, so the interpreter meets these very image objects.
    std::vector<ImageHandle> held;
    std::unordered_map<const fz_image*, int> numberOf;
    std::vector<pdf_obj*> loaded;
    struct Eviction {
        fz_context* context;
        std::vector<pdf_obj*>& objects;
        ~Eviction() {
            for (pdf_obj* object : objects) evictPicture(context, object);
        }
    } eviction{context, loaded};
    for (const int number : named) {
        const auto candidate = candidates.find(number);
        if (candidate == candidates.end()) continue;
        fz_image* image = nullptr;
        try {
            guarded(context, [&] { image = pdf_load_image(context, document, candidate->second); });
        } catch (const PdfFailure&) {
            continue;  // the interpreter will meet the same failure and skip the picture
        }
        held.emplace_back(image, DropWith<fz_drop_image>{context});
        loaded.push_back(candidate->second);
        numberOf[image] = number;
    }

    SeenPictures seen(context);
    pdf_page* page = nullptr;
    guarded(context, [&] { page = pdf_load_page(context, document, index); });
    PageHandle pageOwner(page, {context});
    fz_device* device = nullptr;
    guarded(context, [&] {
        device = fz_new_device_of_size(context, sizeof(MeasuringDevice));
        device->fill_image = measureImage;
    });
    reinterpret_cast<MeasuringDevice*>(device)->seen = &seen;
    DeviceHandle deviceOwner(device, {context});
    guarded(context, [&] {
        pdf_run_page(context, page, device, fz_identity, nullptr);
        fz_close_device(context, device);
    });

    bool isAnyUnknown = false;
    for (const auto& [image, size] : seen.sizes()) {
        if (const auto it = numberOf.find(image); it != numberOf.end()) grow(shown[it->second], size);
        else isAnyUnknown = true;
    }
    if (!isAnyUnknown) return;
    // A picture drawn from elsewhere (an annotation's appearance, a pattern, a Type 3 glyph):
    // the interpreter left it in the store, where its object can be found.
    for (const auto& [number, object] : candidates) {
        if (named.count(number)) continue;
        fz_image* found = nullptr;
        try {
            guarded(context, [&] { found = static_cast<fz_image*>(pdf_find_item(context, fz_drop_image_imp, object)); });
        } catch (const PdfFailure&) {
            continue;
        }
        if (!found) continue;
        ImageHandle foundOwner(found, {context});
        if (const auto it = seen.sizes().find(found); it != seen.sizes().end()) grow(shown[number], it->second);
        loaded.push_back(object);
    }
}

// The picture's own decoded pixels when they are already what JPEG takes: its full size, device
// grey or RGB, no alpha, no mask to apply. Saves a second full-size copy of a scan. Null otherwise.
fz_pixmap* decodedAsIs(fz_context* context, fz_image* image, int width, int height) {
    if (width != image->w || height != image->h || image->mask) return nullptr;
    fz_pixmap* pixmap = nullptr;
    try {
        guarded(context, [&] { pixmap = fz_get_pixmap_from_image(context, image, nullptr, nullptr, nullptr, nullptr); });
    } catch (const PdfFailure& failure) {
        if (failure.kind() == PdfFailure::Kind::Stopped) throw;
        return nullptr;
    }
    const bool fits = pixmap->w == width && pixmap->h == height && pixmap->alpha == 0 &&
                      (pixmap->colorspace == fz_device_rgb(context) || pixmap->colorspace == fz_device_gray(context));
    if (fits) return pixmap;
    fz_drop_pixmap(context, pixmap);
    return nullptr;
}

// The compressed stream of a JPEG picture in device grey or RGB whose samples are the JPEG's
// own (no decode ranges, no colour key), copied so another thread can decode it; its channels
// beside it. Nothing for any other picture.
struct JpegSource {
    std::vector<std::uint8_t> bytes;
    int channels = 0;
};

std::optional<JpegSource> jpegSourceOf(fz_context* context, fz_image* image) {
    fz_compressed_buffer* compressed = fz_compressed_image_buffer(context, image);
    if (!compressed || compressed->params.type != FZ_IMAGE_JPEG || compressed->params.u.jpeg.color_transform != -1 ||
        image->use_decode || image->use_colorkey || image->bpc != 8 || !compressed->buffer)
        return std::nullopt;
    const bool isGray = image->colorspace == fz_device_gray(context);
    if (!isGray && image->colorspace != fz_device_rgb(context)) return std::nullopt;
    const std::uint8_t* data = compressed->buffer->data;
    return JpegSource{{data, data + compressed->buffer->len}, isGray ? 1 : 3};
}

// The picture redrawn at `width` × `height` through MuPDF's own decoders and encoded; nothing
// when MuPDF cannot decode it.
std::optional<EncodedPicture> encodedWithMuPdf(fz_context* context, fz_image* image, int width, int height,
                                               int jpegQuality) {
    fz_pixmap* pixmap = decodedAsIs(context, image, width, height);
    if (!pixmap) pixmap = drawnAt(context, image, width, height);
    if (!pixmap) return std::nullopt;
    PixmapHandle pixmapOwner(pixmap, {context});
    return encodePicture(fz_pixmap_samples(context, pixmap), width, height, pixmap->n,
                         fz_pixmap_stride(context, pixmap), jpegQuality);
}

// Puts `encoded` in place of the picture `object` when that is worth it; returns whether it did.
bool storeWhenSmaller(fz_context* context, pdf_document* document, pdf_obj* object, const EncodedPicture& encoded,
                      int width, int height, bool isResized) {
    std::int64_t oldSize = 0;
    guarded(context, [&] { oldSize = pdf_dict_get_int(context, object, PDF_NAME(Length)); });
    // At its own size a picture must shrink by a tenth to be worth a generation of JPEG loss: a
    // JPEG compressed again would otherwise lose a little more on every pass for a few bytes.
    const auto newSize = static_cast<std::int64_t>(encoded.jpeg.size());
    if (oldSize > 0 && (isResized ? newSize >= oldSize : newSize * 10 > oldSize * 9)) return false;

    fz_buffer* buffer = nullptr;
    guarded(context, [&] {
        buffer = fz_new_buffer_from_copied_data(context, reinterpret_cast<const unsigned char*>(encoded.jpeg.data()),
                                                encoded.jpeg.size());
    });
    BufferHandle bufferOwner(buffer, {context});
    guarded(context, [&] {
        pdf_update_stream(context, document, object, buffer, 1);
        pdf_dict_put(context, object, PDF_NAME(Filter), PDF_NAME(DCTDecode));
        pdf_dict_del(context, object, PDF_NAME(DecodeParms));
        pdf_dict_del(context, object, PDF_NAME(Decode));
        pdf_dict_put_int(context, object, PDF_NAME(Width), width);
        pdf_dict_put_int(context, object, PDF_NAME(Height), height);
        pdf_dict_put_int(context, object, PDF_NAME(BitsPerComponent), 8);
        pdf_dict_put(context, object, PDF_NAME(ColorSpace),
                     encoded.isGray ? PDF_NAME(DeviceGray) : PDF_NAME(DeviceRGB));
    });
    return true;
}

// Whether a black-and-white picture is coded from its own bits: when it keeps its size, or when
// it is more than plain grey bits, which only survive being drawn smaller and cut at half grey.
bool keepsItsBits(fz_context* context, pdf_obj* object, fz_image* image, int width, int height) {
    return (width == image->w && height == image->h) || !isPlainGreyBits(context, object);
}

// The Group 4 coding of a plain grey picture drawn at `width` × `height` and cut at half grey;
// nothing when MuPDF cannot draw it so.
std::optional<std::string> redrawnAsFax(fz_context* context, fz_image* image, int width, int height) {
    fz_pixmap* pixmap = drawnAt(context, image, width, height);
    if (!pixmap) return std::nullopt;
    PixmapHandle pixmapOwner(pixmap, {context});
    if (pixmap->n != 1) return std::nullopt;
    const std::vector<unsigned char> bits =
        thresholded(fz_pixmap_samples(context, pixmap), width, height, fz_pixmap_stride(context, pixmap));
    pixmapOwner.reset();
    return faxCoded(context, bits.data(), width, height);
}

// Re-stores a black-and-white picture in fax coding: its own bits when it keeps them, else
// redrawn smaller, falling back on its own bits when it cannot be.
bool reworkBlackAndWhite(fz_context* context, pdf_document* document, pdf_obj* object, fz_image* image, int width,
                         int height) {
    if (keepsItsBits(context, object, image, width, height)) return storeAsFax(context, document, object);
    const std::optional<std::string> fax = redrawnAsFax(context, image, width, height);
    if (!fax) return storeAsFax(context, document, object);
    return storeFaxWhenSmaller(context, document, object, *fax, width, height, true);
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

    // Only the headers are read here; each picture is loaded when its turn comes.
    Candidates candidates;
    std::vector<int> order;
    std::vector<pdf_obj*> bitonal;
    for (pdf_obj* object : images) {
        bool isOne = false;
        try {
            guarded(m_context, [&] { isOne = isCandidate(m_context, object, softMasks); });
            if (!isOne && isBitonal(m_context, object)) bitonal.push_back(object);
        } catch (const PdfFailure&) {
            continue;
        }
        if (!isOne) continue;
        const int number = pdf_to_num(m_context, object);
        candidates.emplace(number, object);
        order.push_back(number);
    }
    for (pdf_obj* object : bitonal) candidates.emplace(pdf_to_num(m_context, object), object);
    if (candidates.empty()) return 0;

    ShownSizes shown;
    const int pages = pageCount();
    for (int index = 0; index < pages; ++index) {
        checkStep(0.5 * index / std::max(pages, 1));
        measurePage(m_context, m_document, index, candidates, shown);
    }

    // Each picture is loaded on this thread, which owns the document, and goes to a helper thread
    // to be decoded, scaled and encoded: a JPEG's compressed bytes through libjpeg, any other
    // picture (or a JPEG libjpeg cannot read alone) through MuPDF's decoders, as a picture kept
    // for it. Black-and-white pictures stay here. Results are stored in the order the pictures
    // come, so the file is the same whatever the threads' timing.
    int replaced = 0;
    const auto reworkHere = [&](pdf_obj* object, fz_image* image, int width, int height, bool isBlackAndWhite) {
        const bool isResized = width != image->w || height != image->h;
        if (isBlackAndWhite) {
            try {
                if (reworkBlackAndWhite(m_context, m_document, object, image, width, height)) ++replaced;
            } catch (const PdfFailure& failure) {
                if (failure.kind() == PdfFailure::Kind::Stopped) throw;
                // a black-and-white picture whose samples cannot be read stays as it is
            }
            return;
        }
        const std::optional<EncodedPicture> encoded =
            encodedWithMuPdf(m_context, image, width, height, policy.jpegQuality);
        if (encoded && storeWhenSmaller(m_context, m_document, object, *encoded, width, height, isResized))
            ++replaced;
    };
    // Loads `object` and hands it to `work` with the picture; the picture leaves the store after.
    const auto withPicture = [&](pdf_obj* object, const auto& work) {
        fz_image* loaded = nullptr;
        try {
            guarded(m_context, [&] { loaded = pdf_load_image(m_context, m_document, object); });
        } catch (const PdfFailure& failure) {
            if (failure.kind() == PdfFailure::Kind::Stopped) throw;
            evictPicture(m_context, object);
            return;
        }
        ImageHandle image(loaded, {m_context});
        // Runs before our reference goes: MuPDF frees the decoded pixels kept under the picture
        // only when the last reference outside the store is dropped, not when the store lets go.
        struct Eviction {
            fz_context* context;
            pdf_obj* object;
            ~Eviction() { evictPicture(context, object); }
        } eviction{m_context, object};
        work(loaded);
    };

    // What a helper thread made of a picture: its JPEG, or its fax coding. Unsettled: it failed
    // there, and the picture is redrawn on this thread, where a failure means what it always meant.
    struct Outcome {
        std::optional<EncodedPicture> encoded;
        std::optional<std::string> fax;
        bool isSettled = true;
    };
    const auto encodeAnywhere = [quality = policy.jpegQuality](const std::optional<JpegSource>& jpeg, fz_image* image,
                                                               int width, int height) noexcept -> Outcome {
        try {
            if (jpeg)
                if (auto encoded = reencodeJpeg(jpeg->bytes, image->w, image->h, jpeg->channels, width, height, quality))
                    return {std::move(encoded), std::nullopt};
            return {encodedWithMuPdf(threadContext(), image, width, height, quality), std::nullopt};
        } catch (...) {
            return {std::nullopt, std::nullopt, false};
        }
    };
    // `bits`: the picture's own, when it keeps them; else it is redrawn at `width` × `height`.
    const auto faxAnywhere = [](const std::optional<std::vector<unsigned char>>& bits, fz_image* image, int width,
                                int height) noexcept -> Outcome {
        try {
            if (bits) return {std::nullopt, faxCoded(threadContext(), bits->data(), image->w, image->h)};
            if (auto fax = redrawnAsFax(threadContext(), image, width, height)) return {std::nullopt, std::move(fax)};
        } catch (...) {
        }
        return {std::nullopt, std::nullopt, false};
    };

    struct Pending {
        pdf_obj* object;
        ImageHandle image;  // kept for the helper thread, released here
        int width;
        int height;
        bool isBlackAndWhite;
        std::int64_t bytes;  // the samples it may hold at once
        std::future<Outcome> outcome;
    };
    std::deque<Pending> pending;
    std::int64_t pendingBytes = 0;
    const int threads = std::max(policy.threads, 1);
    const auto settle = [&](pdf_obj* object, fz_image* image, int width, int height, bool isBlackAndWhite,
                            const Outcome& outcome) {
        if (!outcome.isSettled) return reworkHere(object, image, width, height, isBlackAndWhite);
        const bool isResized = width != image->w || height != image->h;
        if (outcome.encoded &&
            storeWhenSmaller(m_context, m_document, object, *outcome.encoded, width, height, isResized))
            ++replaced;
        if (outcome.fax) {
            const bool isRedrawn = !keepsItsBits(m_context, object, image, width, height);
            const int faxWidth = isRedrawn ? width : image->w;
            const int faxHeight = isRedrawn ? height : image->h;
            try {
                if (storeFaxWhenSmaller(m_context, m_document, object, *outcome.fax, faxWidth, faxHeight, isRedrawn))
                    ++replaced;
            } catch (const PdfFailure& failure) {
                if (failure.kind() == PdfFailure::Kind::Stopped) throw;
            }
        }
    };
    const auto settleOldest = [&] {
        Pending oldest = std::move(pending.front());
        pending.pop_front();
        pendingBytes -= oldest.bytes;
        const Outcome outcome = oldest.outcome.get();
        settle(oldest.object, oldest.image.get(), oldest.width, oldest.height, oldest.isBlackAndWhite, outcome);
        oldest.image.reset();
        evictPicture(m_context, oldest.object);
    };

    const size_t total = order.size() + bitonal.size();
    for (size_t at = 0; at < total; ++at) {
        checkStep(0.5 + 0.5 * static_cast<double>(at) / total);
        const bool isBlackAndWhite = at >= order.size();
        pdf_obj* object = isBlackAndWhite ? bitonal[at - order.size()] : candidates.at(order[at]);
        const int number = pdf_to_num(m_context, object);
        const double dpi = isBlackAndWhite ? policy.blackAndWhiteDpi : policy.targetDpi;
        withPicture(object, [&](fz_image* loaded) {
            int width = loaded->w;
            int height = loaded->h;
            // A soft mask is a shape drawn at its own size under another picture: it keeps its pixels.
            const bool isResizable = !(isBlackAndWhite && softMasks.count(number));
            if (const auto it = shown.find(number); it != shown.end() && isResizable) {
                const double limit = dpi * policy.thresholdFactor;
                const double dpiX = it->second.width > 0 ? width / (it->second.width / 72.0) : 0;
                const double dpiY = it->second.height > 0 ? height / (it->second.height / 72.0) : 0;
                if (dpiX > limit && dpiY > limit) {
                    width = std::clamp(static_cast<int>(std::ceil(it->second.width / 72.0 * dpi)), 1, width);
                    height = std::clamp(static_cast<int>(std::ceil(it->second.height / 72.0 * dpi)), 1, height);
                }
            }
            if (std::int64_t{width} * height > Image::maxPixels) return;
            if (threads == 1) {
                if (isBlackAndWhite) return reworkHere(object, loaded, width, height, true);
                return settle(object, loaded, width, height, false,
                              encodeAnywhere(jpegSourceOf(m_context, loaded), loaded, width, height));
            }

            std::optional<JpegSource> jpeg;
            std::optional<std::vector<unsigned char>> bits;
            if (!isBlackAndWhite) {
                jpeg = jpegSourceOf(m_context, loaded);
            } else if (keepsItsBits(m_context, object, loaded, width, height)) {
                try {
                    bits = sampleBits(m_context, object);
                } catch (const PdfFailure& failure) {
                    if (failure.kind() == PdfFailure::Kind::Stopped) throw;
                }
                if (!bits) return;  // samples that cannot be read stay as they are
            }
            // The decoded picture, then the redrawn one and the scaler's copy of it.
            const int channels = loaded->n > 0 ? loaded->n : 4;
            const std::int64_t bytes = (std::int64_t{loaded->w} * loaded->h + 2 * std::int64_t{width} * height) * channels;
            while (!pending.empty() && (pending.size() >= static_cast<size_t>(threads) ||
                                        pendingBytes + bytes > inFlightBytes))
                settleOldest();
            ImageHandle kept(fz_keep_image(m_context, loaded), {m_context});
            std::future<Outcome> outcome;
            try {
                if (isBlackAndWhite)
                    outcome = std::async(std::launch::async, [bits = std::move(bits), loaded, width, height, &faxAnywhere] {
                        return faxAnywhere(bits, loaded, width, height);
                    });
                else
                    outcome = std::async(std::launch::async, [jpeg = std::move(jpeg), loaded, width, height, &encodeAnywhere] {
                        return encodeAnywhere(jpeg, loaded, width, height);
                    });
            } catch (const std::system_error&) {
                return reworkHere(object, loaded, width, height, isBlackAndWhite);  // no thread to be had
            }
            pending.push_back({object, std::move(kept), width, height, isBlackAndWhite, bytes, std::move(outcome)});
            pendingBytes += bytes;
        });
    }
    while (!pending.empty()) settleOldest();
    return replaced;
}

}  // namespace quarrix::pdf
