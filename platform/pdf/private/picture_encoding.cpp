/*
 * Turns pixels into JPEG bytes, either from samples the caller holds or from a JPEG stream that is
 * decoded, shrunk and packed again. The stream route ends in the same encoder as the sample route,
 * so the switch to grey applies to both. When the decoder does not hit the target size itself, its
 * samples are wrapped as a MuPDF image and drawn smaller on a white pixmap. MuPDF objects pass to
 * owning handles between the guarded calls, so that a failure in a later call still drops them.
 */
#include "platform/pdf/private/picture_encoding.h"

#include "platform/pdf/private/file_sink.h"
#include "platform/pdf/private/grey_samples.h"
#include "platform/pdf/private/jpeg_decoder.h"
#include "platform/pdf/private/jpeg_encoder.h"
#include "platform/pdf/private/mupdf.h"

#include <utility>
#include <vector>

namespace quarrix::pdf::detail {

EncodedPicture encodePicture(const std::uint8_t* samples, int width, int height, int channels, int stride,
                             int quality) {
    // A colour picture without colour goes in as grey: a third of the samples to encode.
    if (channels == 3 && isNearlyGrey(samples, width, height, stride)) {
        const std::vector<std::uint8_t> grey = greyOf(samples, width, height, stride);
        // The grey copy has one byte per pixel and no padding, so its stride is the width, not the
        // caller's.
        return {encodeJpeg(grey, width, height, 1, width, quality), true};
    }
    return {encodeJpeg({samples, static_cast<std::size_t>(stride) * height}, width, height, channels, stride, quality),
            channels == 1};
}

fz_pixmap* drawnAt(fz_context* context, fz_image* image, int width, int height) {
    fz_pixmap* pixmap = nullptr;
    try {
        guarded(context, [&] {
            const bool isGray = image->colorspace && fz_colorspace_n(context, image->colorspace) == 1;
            fz_colorspace* space = isGray ? fz_device_gray(context) : fz_device_rgb(context);
            pixmap = fz_new_pixmap(context, space, width, height, nullptr, 0);
            fz_clear_pixmap_with_value(context, pixmap, 255);
        });
    } catch (const PdfFailure&) {
        return nullptr;
    }
    PixmapHandle pixmapOwner(pixmap, {context});
    fz_device* device = nullptr;
    try {
        guarded(context, [&] { device = fz_new_draw_device(context, fz_identity, pixmap); });
        DeviceHandle deviceOwner(device, {context});
        // The stored colours alone: the soft mask stays with the picture, and a mask with
        // /Matte would have the decoder un-blend colours that readers un-blend again.
        struct MaskAside {
            fz_image* image;
            // The destructor puts the mask back on every way out, the rethrow included, because
            // the image outlives this call.
            fz_image* mask = std::exchange(image->mask, nullptr);
            ~MaskAside() { image->mask = mask; }
        } maskAside{image};
        guarded(context, [&] {
            fz_fill_image(context, device, image, fz_scale(static_cast<float>(width), static_cast<float>(height)), 1,
                          fz_default_color_params);
            // The device has to be closed before its handle drops it, or drawing still pending may
            // be lost.
            fz_close_device(context, device);
        });
    } catch (const PdfFailure& failure) {
        // A stop has to reach the caller as such; other failures become null.
        if (failure.kind() == PdfFailure::Kind::Stopped) throw;
        return nullptr;
    }
    return pixmapOwner.release();
}

std::optional<EncodedPicture> reencodeJpeg(std::span<const std::uint8_t> jpeg, int sourceWidth, int sourceHeight,
                                           int channels, int width, int height, int quality) {
    std::optional<DecodedJpeg> decoded = decodeJpegFor(jpeg, width, height);
    if (!decoded || decoded->channels != channels) return std::nullopt;
    // A reduced decode has ceil(size / denominator) pixels: it must come from this very size.
    const bool isFullSize = decoded->width == sourceWidth && decoded->height == sourceHeight;
    // For a source 1001 wide, a decode at half size is 501 wide and passes for a target of 400.
    // One as wide as the source but of another height, or one smaller than the target, is refused.
    if (!isFullSize && (decoded->width >= sourceWidth || decoded->height >= sourceHeight ||
                        decoded->width < width || decoded->height < height))
        return std::nullopt;
    const int rowBytes = decoded->width * channels;
    if (decoded->width == width && decoded->height == height)
        return encodePicture(decoded->samples.data(), width, height, channels, rowBytes, quality);

    // Drawn smaller the way MuPDF draws any picture, straight from the decoded samples.
    fz_context* context = threadContext();
    fz_pixmap* source = nullptr;
    fz_image* picture = nullptr;
    guarded(context, [&] {
        fz_colorspace* space = channels == 1 ? fz_device_gray(context) : fz_device_rgb(context);
        // The pixmap borrows these samples, so `decoded` must outlive the picture built on it.
        source = fz_new_pixmap_with_data(context, space, decoded->width, decoded->height, nullptr, 0, rowBytes,
                                         decoded->samples.data());
    });
    PixmapHandle sourceOwner(source, {context});
    guarded(context, [&] { picture = fz_new_image_from_pixmap(context, source, nullptr); });
    ImageHandle pictureOwner(picture, {context});
    sourceOwner.reset();
    fz_pixmap* scaled = drawnAt(context, picture, width, height);
    if (!scaled) return std::nullopt;
    PixmapHandle scaledOwner(scaled, {context});
    pictureOwner.reset();
    // With the picture dropped, nothing points into the decoded samples any more; freeing them
    // here lowers the memory held while encoding.
    decoded = std::nullopt;
    return encodePicture(scaled->samples, width, height, channels, static_cast<int>(scaled->stride), quality);
}

}  // namespace quarrix::pdf::detail
