#include "platform/image/image_decoder.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "platform/image/image_codec.h"
#include "platform/image/private/file_bytes.h"
#include "platform/image/private/jpeg_scans.h"
#include "platform/image/private/metadata_blobs.h"
#include "platform/image/private/vips_runtime.h"

namespace quarrix::image {

namespace {

// `page`: the first page (of a TIFF) or frame to read; `count`: how many, -1 for every one (an
// animated GIF or WebP read whole, its frames stacked: see frameHeight).
vips::VImage openFile(const std::filesystem::path& file, Codec codec, VipsAccess access, int page = 0,
                      int count = 1) {
    // The named loaders take the path as it is; the generic one would read "[…]" in a file
    // name as load options.
    const std::string name = file.string();
    auto* options = vips::VImage::option()->set("access", access)->set("fail_on", VIPS_FAIL_ON_ERROR);
    if (count != 1) options->set("n", count);
    if (page > 0) options->set("page", page);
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

constexpr int everyFrame = -1;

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

// The pages of a multi-page TIFF stacked like an animation's frames (see frameHeight), each
// upright and in RGB; none when they differ in size, which one stack cannot hold. Pages that
// differ only in their kind of pixels (a colour cover before grey pages) are brought to one:
// 8-bit sRGB, with alpha when any page has it.
std::optional<vips::VImage> stackedPages(const std::filesystem::path& file, int count, std::int64_t maxPixels) {
    std::vector<vips::VImage> pages;
    std::int64_t pixels = 0;
    for (int index = 0; index < count; ++index) {
        vips::VImage page = toRgb(openFile(file, Codec::Tiff, VIPS_ACCESS_RANDOM, index).autorot());
        if (index > 0 && (page.width() != pages.front().width() || page.height() != pages.front().height()))
            return std::nullopt;
        pixels += std::int64_t{page.width()} * page.height();
        // Random access decodes each page whole: the pages together must fit the limit.
        if (pixels > maxPixels)
            throw ImageFailure(ImageFailure::Kind::TooLarge, "document over the pixel limit", page.width(),
                               pixels / page.width());
        pages.push_back(std::move(page));
    }
    const auto differs = [&](const vips::VImage& page) {
        return page.bands() != pages.front().bands() || page.format() != pages.front().format() ||
               page.interpretation() != pages.front().interpretation();
    };
    if (std::any_of(pages.begin(), pages.end(), differs)) {
        const bool anyAlpha = std::any_of(pages.begin(), pages.end(), [](const vips::VImage& page) { return page.has_alpha(); });
        for (vips::VImage& page : pages) {
            const bool hadAlpha = page.has_alpha();
            if (page.interpretation() != VIPS_INTERPRETATION_sRGB) page = page.colourspace(VIPS_INTERPRETATION_sRGB);
            if (page.format() != VIPS_FORMAT_UCHAR) page = page.cast(VIPS_FORMAT_UCHAR);
            page = page.extract_band(0, vips::VImage::option()->set("n", std::min(page.bands(), hadAlpha ? 4 : 3)));
            if (anyAlpha && !hadAlpha) page = page.bandjoin_const({255});
        }
    }
    vips::VImage stacked = vips::VImage::arrayjoin(pages, vips::VImage::option()->set("across", 1)).copy();
    stacked.set(VIPS_META_PAGE_HEIGHT, pages.front().height());
    stacked.set(VIPS_META_N_PAGES, count);
    return stacked;
}

// Whether a PNG is animated: an animation control chunk naming more than one frame, before the
// picture data. Read chunk by chunk from the file's head; any doubt answers no.
bool isAnimatedPng(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const auto number = [](const unsigned char* bytes) {
        return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
    };
    in.seekg(8);
    for (int chunk = 0; chunk < 64 && in; ++chunk) {
        unsigned char head[8] = {};
        if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
        const std::uint32_t length = number(head);
        const std::string_view type(reinterpret_cast<const char*>(head + 4), 4);
        if (type == "IDAT" || type == "IEND") return false;
        if (type == "acTL") {
            unsigned char control[8] = {};
            return length >= 8 && in.read(reinterpret_cast<char*>(control), sizeof control) && number(control) > 1;
        }
        in.seekg(std::streamoff{length} + 4, std::ios::cur);  // the data and its checksum
    }
    return false;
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
        Origin origin{file, codec};
        Access access = Access::Streamed;
        std::optional<vips::VImage> pages;
        if (*codec == Codec::Tiff && pagesOf(image) > 1) {
            pages = stackedPages(file, pagesOf(image), maxPixels);
            if (!pages) origin.leftOut = Bitmap::LeftOut::PagesOfOtherSizes;
        } else if (*codec == Codec::Png && isAnimatedPng(file)) {
            origin.leftOut = Bitmap::LeftOut::PngAnimation;
        }
        if (pages) {
            image = std::move(*pages);
            access = Access::Random;
            origin.isPaged = true;
        } else if (canAnimate(*codec) && pagesOf(image) > 1) {
            // Every frame, with its timing. Turns and resizes work frame by frame, out of the
            // strip's order, so the loader is asked for random access (it decodes on demand).
            image = openFile(file, *codec, VIPS_ACCESS_RANDOM, 0, everyFrame);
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
        origin.isUntouchedDecode = image.interpretation() != VIPS_INTERPRETATION_CMYK && !origin.isPaged;
        image = toRgb(image);

        return Decoded{makeBitmap(image, access, std::move(origin)), std::move(metadata)};
    });
}

int pageCount(const std::filesystem::path& file) {
    const auto codec = sniffCodec(file);
    if (codec != Codec::Tiff) return 1;
    return guarded(ImageFailure::Kind::Unreadable,
                   [&] { return pagesOf(openFile(file, *codec, VIPS_ACCESS_SEQUENTIAL)); });
}

Bitmap decodePage(const std::filesystem::path& file, int page, std::int64_t maxPixels) {
    const auto codec = sniffCodec(file);
    if (!codec) throw ImageFailure(ImageFailure::Kind::Unreadable, "not a picture in a format we read");
    if (page > 0 && codec != Codec::Tiff) throw ImageFailure(ImageFailure::Kind::Unreadable, "no such page");
    return guarded(ImageFailure::Kind::Unreadable, [&] {
        vips::VImage image = openFile(file, *codec, VIPS_ACCESS_SEQUENTIAL, page);
        const std::int64_t width = image.width();
        const std::int64_t height = image.height();
        if (width * height > maxPixels)
            throw ImageFailure(ImageFailure::Kind::TooLarge, "page over the pixel limit", width, height);
        Access access = Access::Streamed;
        if (orientationOf(image) != 1) {
            image = openFile(file, *codec, VIPS_ACCESS_RANDOM, page).autorot();
            access = Access::Random;
        }
        return makeBitmap(toRgb(image), access, Origin{file, codec});
    });
}

bool decodesCompletely(const std::filesystem::path& file) {
    const auto codec = sniffCodec(file);
    if (!codec) return false;
    ensureRuntime();
    try {
        if (*codec == Codec::Jpeg) {
            const std::optional<std::string> bytes = fileBytes(file);
            return bytes && jpegDecodesCompletely(*bytes);
        }
        // Every frame of an animation: damage in a later one spoils the file as much.
        const vips::VImage first =
            openFile(file, *codec, VIPS_ACCESS_SEQUENTIAL, 0, canAnimate(*codec) ? everyFrame : 1);
        (void)first.avg();
        // Every page of a document too, each read on its own: pages may differ in size.
        if (*codec == Codec::Tiff)
            for (int page = 1; page < pagesOf(first); ++page)
                (void)openFile(file, *codec, VIPS_ACCESS_SEQUENTIAL, page).avg();
        return true;
    } catch (const vips::VError& error) {
        (void)takeVipsMessage(error);
        return false;
    }
}

}  // namespace quarrix::image
