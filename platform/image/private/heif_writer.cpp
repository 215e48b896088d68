#include "platform/image/private/heif_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <libheif/heif.h>

#include "platform/image/image_failure.h"

namespace quarrix::image {

namespace {

template <auto Free>
struct FreeWith {
    void operator()(auto* handle) const { Free(handle); }
};
using HeifContext = std::unique_ptr<heif_context, FreeWith<heif_context_free>>;
using HeifEncoder = std::unique_ptr<heif_encoder, FreeWith<heif_encoder_release>>;
using HeifImage = std::unique_ptr<heif_image, FreeWith<heif_image_release>>;
using HeifImageHandle = std::unique_ptr<heif_image_handle, FreeWith<heif_image_handle_release>>;
using HeifEncodingOptions = std::unique_ptr<heif_encoding_options, FreeWith<heif_encoding_options_free>>;

// The one place where libheif's errors become ours.
void check(heif_error error, const char* step) {
    if (error.code == heif_error_Ok) return;
    throw ImageFailure(ImageFailure::Kind::WriteFailed,
                       std::string("libheif, ") + step + ": " + (error.message ? error.message : "no detail"));
}

// A speed or thread setting is advice: an HEVC encoder other than x265 may not know it, and the
// picture is still worth writing without it.
void advise(heif_encoder* encoder, const char* name, const char* value) {
    const heif_error error = heif_encoder_set_parameter_string(encoder, name, value);
    if (error.code != heif_error_Ok && error.subcode != heif_suberror_Unsupported_parameter) check(error, name);
}

// x265's "fast" preset takes half the time of libheif's default ("slow") for files within about
// one per cent of the size at the same quality; the still faster presets start to cost bytes.
constexpr const char* speedPreset = "fast";

// Several pictures of a batch encode at once (as many as the shared pixel budget admits, two or
// three large ones), so each gets half the cores rather than a pool of all of them. One frame
// thread: a still picture has no second frame to overlap, and each frame thread holds buffers
// the size of the picture.
std::string poolThreads() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::to_string(std::max(1u, (cores + 1) / 2));
}

HeifEncoder hevcEncoder(heif_context* context, int quality) {
    heif_encoder* created = nullptr;
    check(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &created), "HEVC encoder");
    HeifEncoder encoder(created);
    check(heif_encoder_set_lossy_quality(encoder.get(), std::clamp(quality, 1, 100)), "quality");
    // Colour at half resolution, as cameras and phones write HEIC: a third less to encode, and
    // the profile every HEIC reader decodes (full-resolution colour needs an extension).
    check(heif_encoder_set_parameter_string(encoder.get(), "chroma", "420"), "chroma");
    advise(encoder.get(), "preset", speedPreset);
    advise(encoder.get(), "x265:pools", poolThreads().c_str());
    advise(encoder.get(), "x265:frame-threads", "1");
    return encoder;
}

// 8-bit sRGB with three or four bands, the layouts libheif takes interleaved.
vips::VImage interleavable(vips::VImage image) {
    // Grey (with or without alpha) and 16-bit pictures: libvips knows the way to 8-bit sRGB.
    if (image.bands() < 3 || image.format() != VIPS_FORMAT_UCHAR) image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
    if (image.bands() > 4) image = image.extract_band(0, vips::VImage::option()->set("n", 4));
    return image;
}

struct Plane {
    std::uint8_t* rows = nullptr;
    int stride = 0;
};

int copyRows(VipsRegion* region, VipsRect* area, void* target) {
    const auto* plane = static_cast<const Plane*>(target);
    const std::size_t rowBytes = VIPS_REGION_SIZEOF_LINE(region);
    for (int y = area->top; y < VIPS_RECT_BOTTOM(area); ++y)
        std::memcpy(plane->rows + static_cast<std::size_t>(y) * plane->stride, VIPS_REGION_ADDR(region, 0, y),
                    rowBytes);
    return 0;
}

// The pixels pulled top to bottom straight into libheif's buffer: a streamed source is decoded
// once, and no second copy of the picture is made.
HeifImage heifPixels(const vips::VImage& image) {
    const bool hasAlpha = image.bands() == 4;
    heif_image* created = nullptr;
    check(heif_image_create(image.width(), image.height(), heif_colorspace_RGB,
                            hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &created),
          "picture");
    HeifImage pixels(created);
    check(heif_image_add_plane(pixels.get(), heif_channel_interleaved, image.width(), image.height(), 8), "pixels");
    Plane plane;
    plane.rows = heif_image_get_plane(pixels.get(), heif_channel_interleaved, &plane.stride);
    if (!plane.rows) throw ImageFailure(ImageFailure::Kind::WriteFailed, "libheif, pixels: no plane");
    if (vips_sink_disc(image.get_image(), copyRows, &plane) != 0) throw vips::VError();
    return pixels;
}

void attachProfile(heif_image* pixels, const vips::VImage& image) {
    if (image.get_typeof(VIPS_META_ICC_NAME) == 0) return;
    size_t length = 0;
    const void* profile = image.get_blob(VIPS_META_ICC_NAME, &length);
    check(heif_image_set_raw_color_profile(pixels, "prof", profile, length), "colour profile");
}

heif_error appendBytes(heif_context*, const void* data, size_t size, void* target) {
    try {
        static_cast<std::string*>(target)->append(static_cast<const char*>(data), size);
        return {heif_error_Ok, heif_suberror_Unspecified, "Success"};
    } catch (const std::exception&) {
        return {heif_error_Encoding_error, heif_suberror_Cannot_write_output_data, "out of memory"};
    }
}

}  // namespace

bool canEncodeHeif() { return heif_have_encoder_for_format(heif_compression_HEVC) != 0; }

std::string encodeHeif(const vips::VImage& image, const HeifSettings& settings) {
    const vips::VImage source = interleavable(image);
    const HeifContext context(heif_context_alloc());
    if (!context) throw ImageFailure(ImageFailure::Kind::WriteFailed, "libheif, context: out of memory");
    const HeifEncoder encoder = hevcEncoder(context.get(), settings.quality);

    const HeifImage pixels = heifPixels(source);
    if (settings.keepsProfile) attachProfile(pixels.get(), source);
    const HeifEncodingOptions options(heif_encoding_options_alloc());
    options->save_alpha_channel = source.bands() == 4;
    heif_image_handle* encoded = nullptr;
    check(heif_context_encode_image(context.get(), pixels.get(), encoder.get(), options.get(), &encoded), "encoding");
    const HeifImageHandle handle(encoded);
    if (!settings.exif.empty())
        check(heif_context_add_exif_metadata(context.get(), handle.get(), settings.exif.data(),
                                             static_cast<int>(settings.exif.size())),
              "Exif");

    std::string bytes;
    heif_writer writer{1, appendBytes};
    check(heif_context_write(context.get(), &writer, &bytes), "writing");
    return bytes;
}

}  // namespace quarrix::image
