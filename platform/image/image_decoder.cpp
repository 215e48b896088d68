#include "platform/image/image_decoder.h"

#include <memory>

#include "platform/image/image_codec.h"
#include "platform/image/private/metadata_blobs.h"
#include "platform/image/private/vips_runtime.h"

namespace quarrix::image {

namespace {

// `allFrames`: an animated GIF or WebP is read whole, its frames stacked (see frameHeight).
vips::VImage openFile(const std::filesystem::path& file, Codec codec, VipsAccess access, bool allFrames = false) {
    // The named loaders take the path as it is; the generic one would read "[…]" in a file
    // name as load options.
    const std::string name = file.string();
    auto* options = vips::VImage::option()->set("access", access)->set("fail_on", VIPS_FAIL_ON_ERROR);
    if (allFrames) options->set("n", -1);
    switch (codec) {
    case Codec::Jpeg: return vips::VImage::jpegload(name.c_str(), options);
    case Codec::Png: return vips::VImage::pngload(name.c_str(), options);
    case Codec::Gif: return vips::VImage::gifload(name.c_str(), options);
    case Codec::Tiff: return vips::VImage::tiffload(name.c_str(), options);
    case Codec::WebP: return vips::VImage::webpload(name.c_str(), options);
    case Codec::Heif: return vips::VImage::heifload(name.c_str(), options);
    // Only BMP reaches ImageMagick: sniffCodec has checked the BMP header, so none of
    // ImageMagick's other, riskier readers (scripts, PostScript) ever see our input.
    case Codec::Bmp: return vips::VImage::magickload(name.c_str(), options);
    }
    throw ImageFailure(ImageFailure::Kind::Unreadable, "unknown format");
}

bool canAnimate(Codec codec) { return codec == Codec::Gif || codec == Codec::WebP; }

int pagesOf(const vips::VImage& image) {
    return image.get_typeof(VIPS_META_N_PAGES) == 0 ? 1 : image.get_int(VIPS_META_N_PAGES);
}

int orientationOf(const vips::VImage& image) {
    if (image.get_typeof(VIPS_META_ORIENTATION) == 0) return 1;
    const int orientation = image.get_int(VIPS_META_ORIENTATION);
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

// CMYK without a profile holds no colour of its own, only ink amounts: such files are nearly
// always made by plain arithmetic (scanners, converters, scripts), and every viewer and browser
// shows them through the same arithmetic, red = (1 − cyan) × (1 − black) and so on. A press
// profile would turn them visibly (greens go teal). Adobe's inverted samples arrive already
// set right by the loader.
vips::VImage plainCmykToRgb(const vips::VImage& image) {
    const bool isWide = image.format() == VIPS_FORMAT_USHORT;
    const double full = isWide ? 65535.0 : 255.0;
    const vips::VImage left = image.extract_band(0, vips::VImage::option()->set("n", 4)).linear(-1.0, full);
    vips::VImage rgb = left.extract_band(0, vips::VImage::option()->set("n", 3)) * left.extract_band(3) / full;
    if (image.bands() > 4) rgb = rgb.bandjoin(image.extract_band(4, vips::VImage::option()->set("n", image.bands() - 4)));
    return rgb.cast(isWide ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", isWide ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB));
}

vips::VImage toRgb(vips::VImage image) {
    switch (image.interpretation()) {
    case VIPS_INTERPRETATION_CMYK:
        // Through the file's own profile when it has one.
        if (image.get_typeof(VIPS_META_ICC_NAME) != 0)
            return image.icc_transform("srgb", vips::VImage::option()
                                                   ->set("embedded", true)
                                                   ->set("input_profile", "cmyk")
                                                   ->set("intent", VIPS_INTENT_RELATIVE));
        return plainCmykToRgb(image);
    case VIPS_INTERPRETATION_LAB:
    case VIPS_INTERPRETATION_LABQ:
    case VIPS_INTERPRETATION_LABS:
    case VIPS_INTERPRETATION_XYZ:
    case VIPS_INTERPRETATION_LCH:
    case VIPS_INTERPRETATION_CMC:
    case VIPS_INTERPRETATION_YXY:
    case VIPS_INTERPRETATION_HSV:
    case VIPS_INTERPRETATION_scRGB:
        return image.colourspace(VIPS_INTERPRETATION_sRGB);
    default:
        return image;
    }
}

vips::VImage openBytes(std::string_view bytes, Codec codec) {
    // A private copy owned by the blob: the loader reads it lazily, and the picture may outlive
    // the caller's bytes.
    using BlobOwner = std::unique_ptr<VipsBlob, decltype([](VipsBlob* blob) { vips_area_unref(VIPS_AREA(blob)); })>;
    const BlobOwner blob(vips_blob_copy(bytes.data(), bytes.size()));
    auto* options = vips::VImage::option()->set("access", VIPS_ACCESS_RANDOM)->set("fail_on", VIPS_FAIL_ON_ERROR);
    switch (codec) {
    case Codec::Jpeg: return vips::VImage::jpegload_buffer(blob.get(), options);
    case Codec::Png: return vips::VImage::pngload_buffer(blob.get(), options);
    case Codec::Gif: return vips::VImage::gifload_buffer(blob.get(), options);
    case Codec::Tiff: return vips::VImage::tiffload_buffer(blob.get(), options);
    case Codec::WebP: return vips::VImage::webpload_buffer(blob.get(), options);
    case Codec::Heif: return vips::VImage::heifload_buffer(blob.get(), options);
    case Codec::Bmp: return vips::VImage::magickload_buffer(blob.get(), options);
    }
    throw ImageFailure(ImageFailure::Kind::Unreadable, "unknown format");
}

}  // namespace

Bitmap decodeBytes(std::string_view bytes, std::int64_t maxPixels) {
    const auto codec = sniffCodec(bytes);
    if (!codec) throw ImageFailure(ImageFailure::Kind::Unreadable, "not a picture in a format we read");
    return guarded(ImageFailure::Kind::Unreadable, [&] {
        vips::VImage image = openBytes(bytes, *codec);
        const std::int64_t width = image.width();
        const std::int64_t height = image.height();
        if (width * height > maxPixels)
            throw ImageFailure(ImageFailure::Kind::TooLarge, "picture over the pixel limit", width, height);
        // Decoded whole now, so that damaged data fails here and not in a later encoder.
        image = toRgb(image).copy_memory();
        return makeBitmap(image, Access::Random);
    });
}

Decoded decode(const std::filesystem::path& file, std::int64_t maxPixels) {
    const auto codec = sniffCodec(file);
    if (!codec) throw ImageFailure(ImageFailure::Kind::Unreadable, "not a picture in a format we read");
    return guarded(ImageFailure::Kind::Unreadable, [&] {
        vips::VImage image = openFile(file, *codec, VIPS_ACCESS_SEQUENTIAL);
        const std::int64_t width = image.width();
        const std::int64_t height = image.height();
        if (width * height > maxPixels)
            throw ImageFailure(ImageFailure::Kind::TooLarge, "picture over the pixel limit", width, height);

        Metadata metadata = carriedMetadata(image);
        Access access = Access::Streamed;
        if (canAnimate(*codec) && pagesOf(image) > 1) {
            // Every frame, with its timing. Turns and resizes work frame by frame, out of the
            // strip's order, so the loader is asked for random access (it decodes on demand).
            image = openFile(file, *codec, VIPS_ACCESS_RANDOM, true);
            access = Access::Random;
            // Random access decodes the whole strip once (to a temporary file when it is big):
            // the frames together must fit the limit too.
            if (width * image.height() > maxPixels)
                throw ImageFailure(ImageFailure::Kind::TooLarge, "animation over the pixel limit", width,
                                   image.height());
        } else if (orientationOf(image) != 1) {
            // Turning needs the rows out of order, which a streaming decoder cannot give: open
            // the file again (header only so far) for random access, decoded once into memory.
            image = openFile(file, *codec, VIPS_ACCESS_RANDOM).autorot();
            access = Access::Random;
        }
        // Going back to the file for a resize would bring CMYK through the thumbnailer's own
        // colour handling rather than ours.
        const bool isRgbFile = image.interpretation() != VIPS_INTERPRETATION_CMYK;
        image = toRgb(image);

        return Decoded{makeBitmap(image, access, Origin{file, codec, isRgbFile}), std::move(metadata)};
    });
}

bool decodesCompletely(const std::filesystem::path& file) {
    const auto codec = sniffCodec(file);
    if (!codec) return false;
    ensureRuntime();
    try {
        if (*codec == Codec::Jpeg) {
            // An eighth of the size still reads every coefficient of every scan, so damage shows
            // just the same, without the inverse transforms and colour conversion of a full decode.
            const std::string name = file.string();
            (void)vips::VImage::jpegload(name.c_str(), vips::VImage::option()
                                                           ->set("access", VIPS_ACCESS_SEQUENTIAL)
                                                           ->set("fail_on", VIPS_FAIL_ON_ERROR)
                                                           ->set("shrink", 8))
                .avg();
            return true;
        }
        // Every frame of an animation: damage in a later one spoils the file as much.
        (void)openFile(file, *codec, VIPS_ACCESS_SEQUENTIAL, canAnimate(*codec)).avg();
        return true;
    } catch (const vips::VError& error) {
        (void)takeVipsMessage(error);
        return false;
    }
}

}  // namespace quarrix::image
