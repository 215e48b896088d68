/*
 * Carries Exif and IPTC from a loaded picture to an encoded one, and strips metadata from files
 * without going through a Bitmap. For encoding, carriedMetadata re-encodes the loaded blocks into
 * a Metadata, and replaceMetadata later clears the outgoing image's fields and sets those blocks
 * in the form the codec needs. For files, copyWithoutMetadata proves the source decodes, then
 * filters its bytes or lets Exiv2 edit a copy. Encoded pictures are marked upright, while stripped
 * copies keep their orientation because their pixels are not turned.
 */
#include "platform/image/image_metadata.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <memory>
#include <mutex>
#include <string_view>

#include <exiv2/exiv2.hpp>

#include "platform/image/image_codec.h"
#include "platform/image/image_decoder.h"
#include "platform/image/private/container_rewrite.h"
#include "platform/image/private/file_bytes.h"
#include "platform/image/private/jpeg_scans.h"
#include "platform/image/private/metadata_blobs.h"

namespace quarrix::image {

namespace {

// The lengths are spelled out because the literals hold NUL bytes: measured as a C string, this
// one would end after 4 bytes instead of 6.
constexpr std::string_view exifPrefix{"Exif\0\0", 6};
constexpr std::string_view photoshopPrefix{"Photoshop 3.0\0", 14};

void ensureExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Exiv2 prints every oddity of a file to stderr; a damaged tag is not worth a line.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // Not thread-safe on first use, and several files are read at once.
        Exiv2::XmpParser::initialize();
    });
}

// The TIFF structure inside an Exif blob: after an "Exif\0\0" prefix, or wherever a TIFF header
// starts near the front (HEIF stores an offset before it).
std::string_view tiffStructure(std::string_view blob) {
    if (blob.substr(0, exifPrefix.size()) == exifPrefix) blob.remove_prefix(exifPrefix.size());
    // With four offset bytes, then "Exif\0\0", then the header, the match comes at 10. Adding to
    // `at` rather than subtracting from the size keeps a blob under four bytes from wrapping
    // round.
    for (std::size_t at = 0; at + 4 <= blob.size() && at <= 16; ++at) {
        const auto mark = blob.substr(at, 4);
        if (mark == std::string_view("II*\0", 4) || mark == std::string_view("MM\0*", 4)) return blob.substr(at);
    }
    return {};
}

// The view points into the image's own field, so it holds only while the image lives and keeps
// that field. An absent field gives an empty view, where get_blob would throw.
std::string_view blobField(const vips::VImage& image, const char* name) {
    if (image.get_typeof(name) == 0) return {};
    size_t length = 0;
    const void* data = image.get_blob(name, &length);
    return {static_cast<const char*>(data), length};
}

const Exiv2::byte* bytes(std::string_view text) { return reinterpret_cast<const Exiv2::byte*>(text.data()); }

// Returns a bare TIFF structure in the source's byte order, without the "Exif\0\0" prefix, or
// empty when no TIFF header is found. Exiv2's exceptions pass through to carriedMetadata.
std::string carriedExif(std::string_view blob) {
    const auto tiff = tiffStructure(blob);
    if (tiff.empty()) return {};
    Exiv2::ExifData exif;
    const auto byteOrder = Exiv2::ExifParser::decode(exif, bytes(tiff), static_cast<uint32_t>(tiff.size()));
    // The thumbnail and the stored sizes describe the source's pixels, which the new file may have
    // cropped, resized or turned.
    Exiv2::ExifThumb(exif).erase();
    for (const char* key : {"Exif.Photo.PixelXDimension", "Exif.Photo.PixelYDimension", "Exif.Image.ImageWidth",
                            "Exif.Image.ImageLength"}) {
        auto found = exif.findKey(Exiv2::ExifKey(key));
        if (found != exif.end()) exif.erase(found);
    }
    // The decoder has already turned the pixels, so a leftover 6 would make viewers turn them by
    // 90 degrees again. The subscript adds the tag when the source had none.
    exif["Exif.Image.Orientation"] = static_cast<uint16_t>(1);
    Exiv2::Blob encoded;
    Exiv2::ExifParser::encode(encoded, byteOrder, exif);
    return {encoded.begin(), encoded.end()};
}

// Takes either a Photoshop block or bare IPTC datasets and returns bare datasets, so that
// replaceMetadata can wrap them as the target format needs.
std::string carriedIptc(std::string_view blob) {
    if (blob.substr(0, photoshopPrefix.size()) == photoshopPrefix) {
        // A JPEG's Photoshop block: the IPTC record is one resource among several.
        blob.remove_prefix(photoshopPrefix.size());
        const Exiv2::byte* record = nullptr;
        uint32_t headerSize = 0;
        uint32_t iptcSize = 0;
        if (Exiv2::Photoshop::locateIptcIrb(bytes(blob), static_cast<long>(blob.size()), &record, &headerSize,
                                            &iptcSize) != 0)
            return {};
        // `record` points at the resource's own header, so the datasets begin `headerSize` bytes
        // later and run for `iptcSize`.
        blob = {reinterpret_cast<const char*>(record) + headerSize, iptcSize};
    }
    Exiv2::IptcData iptc;
    if (Exiv2::IptcParser::decode(iptc, bytes(blob), static_cast<uint32_t>(blob.size())) != 0 || iptc.empty())
        return {};
    const Exiv2::DataBuf encoded = Exiv2::IptcParser::encode(iptc);
    return {reinterpret_cast<const char*>(encoded.pData_), static_cast<std::size_t>(encoded.size_)};
}

// The IPTC datasets wrapped the way a JPEG's APP13 segment holds them.
std::string photoshopBlock(const std::string& iptcDatasets) {
    Exiv2::IptcData iptc;
    if (Exiv2::IptcParser::decode(iptc, bytes(iptcDatasets), static_cast<uint32_t>(iptcDatasets.size())) != 0)
        return {};
    // A null existing block means the result holds the IPTC resource alone, with none of the
    // source's other Photoshop resources.
    const Exiv2::DataBuf block = Exiv2::Photoshop::setIptcIrb(nullptr, 0, iptc);
    if (block.size_ <= 0) return {};
    return std::string(photoshopPrefix) + std::string(reinterpret_cast<const char*>(block.pData_), block.size_);
}

// The data is copied into the image, which is why callers may pass temporary strings.
void setBlob(vips::VImage& image, const char* name, std::string_view data) {
    vips_image_set_blob_copy(image.get_image(), name, data.data(), data.size());
}

// An Exif block holding `orientation` alone.
std::string orientationExif(long orientation) {
    Exiv2::ExifData exif;
    exif["Exif.Image.Orientation"] = static_cast<uint16_t>(orientation);
    Exiv2::Blob encoded;
    Exiv2::ExifParser::encode(encoded, Exiv2::bigEndian, exif);
    return {encoded.begin(), encoded.end()};
}

}  // namespace

Metadata carriedMetadata(const vips::VImage& loaded) {
    ensureExiv2();
    Metadata metadata;
    // Exif and IPTC are read in separate attempts, so damage in one block leaves the other to be
    // carried.
    try {
        metadata.exif = carriedExif(blobField(loaded, VIPS_META_EXIF_NAME));
    } catch (const std::exception&) {
        metadata.exif.clear();
    }
    try {
        metadata.iptc = carriedIptc(blobField(loaded, VIPS_META_IPTC_NAME));
    } catch (const std::exception&) {
        metadata.iptc.clear();
    }
    return metadata;
}

void replaceMetadata(vips::VImage& image, const Metadata& metadata, Codec codec) {
    ensureExiv2();
    // The names are a separate array, so removing fields during the loop does not disturb it. The
    // colour profile is not among the fields matched below and stays.
    gchar** names = vips_image_get_fields(image.get_image());
    for (gchar** name = names; *name; ++name) {
        const std::string_view field(*name);
        // The "exif-" fields are libvips' copies of single tags, which its savers merge back into
        // the Exif block; left in place they would return what was removed.
        if (field == VIPS_META_EXIF_NAME || field == VIPS_META_XMP_NAME || field == VIPS_META_IPTC_NAME ||
            field == VIPS_META_ORIENTATION || field == VIPS_META_IMAGEDESCRIPTION || field == "jpeg-thumbnail-data" ||
            field.substr(0, 5) == "exif-" || field.substr(0, 4) == "png-")
            vips_image_remove(image.get_image(), *name);
    }
    g_strfreev(names);
    // Every picture leaves upright; savers write this into the Exif block they build.
    image.set(VIPS_META_ORIENTATION, 1);
    if (!metadata.exif.empty()) setBlob(image, VIPS_META_EXIF_NAME, std::string(exifPrefix) + metadata.exif);
    if (!metadata.iptc.empty()) {
        try {
            // JPEG needs the datasets inside a Photoshop block, TIFF takes them bare, and for
            // other codecs the IPTC is dropped.
            if (codec == Codec::Jpeg) setBlob(image, VIPS_META_IPTC_NAME, photoshopBlock(metadata.iptc));
            if (codec == Codec::Tiff) setBlob(image, VIPS_META_IPTC_NAME, metadata.iptc);
        } catch (const std::exception&) {
            // Unencodable IPTC is left out rather than failing the picture.
        }
    }
}

// Never hands back a block without an orientation: carried Exif already says 1, and otherwise a
// block with that single tag is made.
std::string uprightExif(const Metadata& metadata) {
    if (!metadata.exif.empty()) return metadata.exif;
    ensureExiv2();
    return orientationExif(1);
}

namespace {

// The Exif block of a file holding only `orientation`, or empty for the upright 1.
std::string orientationOnlyExif(long orientation) {
    if (orientation < 2 || orientation > 8) return {};
    return orientationExif(orientation);
}

// Needs readMetadata to have run on `picture`. A missing tag, or one without a value, counts as
// upright.
long orientationOf(Exiv2::Image& picture) {
    const auto& exif = picture.exifData();
    const auto found = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    return found != exif.end() && found->count() > 0 ? found->toLong() : 1;
}

// JPEG, PNG and GIF: our own block filter over the file's `bytes`. Returns false for data that
// is not well formed.
bool rewriteContainer(const std::string& bytes, const std::filesystem::path& destination, Codec codec) {
    std::optional<std::string> clean;
    if (codec == Codec::Gif) {
        clean = gifWithoutMetadata(bytes);
    } else {
        // The pixels are copied as stored, so a photo tagged 6 must keep its 6 or it would show on
        // its side.
        long orientation = 1;
        try {
            auto picture =
                Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()), static_cast<long>(bytes.size()));
            picture->readMetadata();
            orientation = orientationOf(*picture);
        } catch (const std::exception&) {
            orientation = 1;  // unreadable metadata: there is nothing of it to keep
        }
        const std::string exif = orientationOnlyExif(orientation);
        clean = codec == Codec::Jpeg ? jpegWithoutMetadata(bytes, exif) : pngWithoutMetadata(bytes, exif);
    }
    // Malformed input returns before the destination is opened; a failed write also returns false,
    // but may leave part of a file for the caller to remove.
    if (!clean) return false;
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    out.write(clean->data(), static_cast<std::streamsize>(clean->size()));
    // Closing flushes the last buffered bytes, so a full disk can still show up here, before the
    // stream is tested.
    out.close();
    return static_cast<bool>(out);
}

bool hasOwnFilter(Codec codec) { return codec == Codec::Jpeg || codec == Codec::Png || codec == Codec::Gif; }

}  // namespace

bool canCopyWithoutMetadata(Codec codec) { return codec != Codec::Heif; }

// Damaged is decided before the destination is touched. Anything thrown later ends as
// NotRewritable with the destination removed.
CleanCopy copyWithoutMetadata(const std::filesystem::path& source, const std::filesystem::path& destination) {
    const auto codec = sniffCodec(source);
    if (!codec || !canCopyWithoutMetadata(*codec)) return CleanCopy::NotRewritable;
    ensureExiv2();
    try {
        if (hasOwnFilter(*codec)) {
            const std::optional<std::string> bytes = fileBytes(source);
            if (!bytes) return CleanCopy::Damaged;
            const bool isWhole = *codec == Codec::Jpeg ? jpegDecodesCompletely(*bytes) : decodesCompletely(source);
            if (!isWhole) return CleanCopy::Damaged;
            if (rewriteContainer(*bytes, destination, *codec)) return CleanCopy::Written;
            throw std::runtime_error("malformed container");
        }
        if (!decodesCompletely(source)) return CleanCopy::Damaged;
        // Exiv2 edits a file in place, so it is given the copy and the source stays as it was.
        std::filesystem::copy_file(source, destination, std::filesystem::copy_options::overwrite_existing);
        // A BMP holds pixels and at most a colour profile: the copy is already clean.
        if (*codec == Codec::Bmp) return CleanCopy::Written;
        auto picture = Exiv2::ImageFactory::open(destination.string());
        if (picture.get() == nullptr) throw std::runtime_error("no metadata handler");
        picture->readMetadata();
        // Read before the clearing below, which would take the tag with it.
        const long orientation = orientationOf(*picture);
        picture->clearExifData();
        picture->clearIptcData();
        // Exiv2 holds XMP both as raw packet text and as parsed properties, so both are cleared.
        picture->clearXmpPacket();
        picture->clearXmpData();
        picture->clearComment();
        if (orientation >= 2 && orientation <= 8) {
            Exiv2::ExifData kept;
            kept["Exif.Image.Orientation"] = static_cast<uint16_t>(orientation);
            picture->setExifData(kept);
        }
        picture->writeMetadata();
        // Exiv2 rewrites a TIFF's directories: a document must come out with all its pages.
        if (*codec == Codec::Tiff && pageCount(destination) != pageCount(source))
            throw std::runtime_error("pages lost in the rewrite");
        return CleanCopy::Written;
    } catch (const std::exception&) {
        // The error code keeps a failed removal from throwing out of this handler.
        std::error_code ignored;
        std::filesystem::remove(destination, ignored);
        return CleanCopy::NotRewritable;
    }
}

}  // namespace quarrix::image
