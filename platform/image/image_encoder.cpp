#include "platform/image/image_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>

#include <unistd.h>

#include <cerrno>

#include "platform/fs/system_reason.h"
#include "platform/image/private/animated_gif.h"
#include "platform/image/private/container_rewrite.h"
#include "platform/image/private/heif_writer.h"
#include "platform/image/private/jpeg_scans.h"
#include "platform/image/private/metadata_blobs.h"
#include "platform/image/private/png_strips.h"
#include "platform/image/private/vips_runtime.h"

namespace quarrix::image {

namespace {

int qualityFactor(const std::optional<double>& quality) {
    return static_cast<int>(std::lround(std::clamp(*quality, 0.0, 1.0) * 100.0));
}

vips::VOption* saveOptions(Codec codec, const EncodeSettings& settings) {
    auto* options = vips::VImage::option();
    const bool hasQuality = settings.quality && std::isfinite(*settings.quality);
    switch (codec) {
    case Codec::Jpeg:
        if (hasQuality) options->set("Q", std::max(1, qualityFactor(settings.quality)));
        // Huffman tables made for the picture instead of the standard's: the same pixels, a
        // quarter smaller. Trellis quantisation works only where libjpeg is mozjpeg.
        options->set("optimize_coding", true)->set("trellis_quant", true);
        break;
    case Codec::WebP:
        if (hasQuality) options->set("Q", std::max(1, qualityFactor(settings.quality)));
        break;
    case Codec::Tiff:
        // Uncompressed TIFFs are enormous; LZW is lossless and every reader knows it.
        options->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW)
            ->set("predictor", VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL);
        break;
    case Codec::Bmp:
        options->set("format", "bmp");
        break;
    case Codec::Png:
    case Codec::Gif:
    case Codec::Heif:  // written through libheif, see heif_writer.h
        break;
    }
    return options;
}

std::string bytesOf(VipsBlob* blob) {
    std::size_t size = 0;
    const void* data = vips_blob_get(blob, &size);
    std::string bytes(static_cast<const char*>(data), size);
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

// The JPEG in whichever scans code it smaller: baseline, or the same coefficients progressive.
std::string smallerJpeg(std::string baseline) {
    std::optional<std::string> progressive = progressiveJpeg(baseline);
    return progressive && progressive->size() < baseline.size() ? std::move(*progressive) : baseline;
}

void writeBytes(const std::filesystem::path& destination, const std::string& bytes);

void save(const vips::VImage& image, const std::string& name, Codec codec, vips::VOption* options) {
    switch (codec) {
    case Codec::Jpeg: return writeBytes(name, smallerJpeg(bytesOf(image.jpegsave_buffer(options))));
    case Codec::Png: return image.pngsave(name.c_str(), options);
    case Codec::Gif: return image.gifsave(name.c_str(), options);
    case Codec::Tiff: return image.tiffsave(name.c_str(), options);
    case Codec::WebP: return writeBytes(name, webpWithBareExif(bytesOf(image.webpsave_buffer(options))));
    case Codec::Bmp: return image.magicksave(name.c_str(), options);
    case Codec::Heif: break;
    }
    throw ImageFailure(ImageFailure::Kind::WriteFailed, "no encoder");
}

VipsBlob* saveToMemory(const vips::VImage& image, Codec codec, vips::VOption* options) {
    switch (codec) {
    case Codec::Jpeg: return image.jpegsave_buffer(options);
    case Codec::Png: return image.pngsave_buffer(options);
    case Codec::Gif: return image.gifsave_buffer(options);
    case Codec::Tiff: return image.tiffsave_buffer(options);
    case Codec::WebP: return image.webpsave_buffer(options);
    case Codec::Bmp: return image.magicksave_buffer(options);
    case Codec::Heif: break;
    }
    return nullptr;
}

// WebP and HEIC encoders hold the whole picture several times over while they work (WebP's
// token buffers, HEVC's reference frames): about 12 bytes a pixel, 150 MB for a 12-megapixel
// photo. The pictures such encoders hold at once share a budget of pixels, so a batch of large
// photos on many cores cannot outgrow the machine's memory; the others wait their turn. A
// picture over the whole budget still runs, alone.
class PixelBudget {
public:
    explicit PixelBudget(std::int64_t limit) : m_limit(limit) {}

    std::int64_t acquire(std::int64_t pixels) {
        pixels = std::clamp<std::int64_t>(pixels, 1, m_limit);
        std::unique_lock lock(m_lock);
        m_released.wait(lock, [&] { return m_used + pixels <= m_limit; });
        m_used += pixels;
        return pixels;
    }

    void release(std::int64_t pixels) {
        {
            std::lock_guard lock(m_lock);
            m_used -= pixels;
        }
        m_released.notify_all();
    }

private:
    const std::int64_t m_limit;
    std::int64_t m_used = 0;
    std::mutex m_lock;
    std::condition_variable m_released;
};

// WebP's encoder works on one thread, so a batch is only as quick as the number of pictures
// encoding at once: its budget is a quarter of the machine's memory at about 16 bytes a pixel
// (a 12-megapixel WebP encode peaks near 200 MB with its decoded source), some twenty such photos
// on 16 GB, so every worker of a job encodes. HEVC spreads each picture over all cores already and
// holds much more besides, so HEIC keeps the small budget: three 12-megapixel photos, or two
// 4096 × 4096 pictures, at a time. That is also WebP's least, on a machine that does not say how
// much memory it has.
constexpr std::int64_t bytesPerEncodedPixel = 16;
constexpr std::int64_t leastHeavyEncoderPixels = 40'000'000;

std::int64_t memorySizedPixels() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return leastHeavyEncoderPixels;
    const std::int64_t quarter = static_cast<std::int64_t>(pages) / 4 * pageSize;
    return std::max(leastHeavyEncoderPixels, quarter / bytesPerEncodedPixel);
}

class HeavyEncoderShare {
public:
    HeavyEncoderShare(const vips::VImage& image, Codec codec) {
        if (codec == Codec::WebP) m_budget = &webpBudget();
        if (codec == Codec::Heif) m_budget = &heifBudget();
        if (m_budget) m_pixels = m_budget->acquire(std::int64_t{image.width()} * image.height());
    }
    ~HeavyEncoderShare() {
        if (m_budget) m_budget->release(m_pixels);
    }
    HeavyEncoderShare(const HeavyEncoderShare&) = delete;
    HeavyEncoderShare& operator=(const HeavyEncoderShare&) = delete;

private:
    static PixelBudget& webpBudget() {
        static PixelBudget shared(memorySizedPixels());
        return shared;
    }
    static PixelBudget& heifBudget() {
        static PixelBudget shared(leastHeavyEncoderPixels);
        return shared;
    }
    PixelBudget* m_budget = nullptr;
    std::int64_t m_pixels = 0;
};

// GIF and WebP keep every frame of an animation, TIFF every page of a document; the other
// formats hold the first.
vips::VImage encodable(const Bitmap& bitmap, Codec codec) {
    const vips::VImage image = streamImage(bitmap);
    const bool keepsAll = bitmap.state()->isPaged ? codec == Codec::Tiff : codec == Codec::Gif || codec == Codec::WebP;
    return (keepsAll ? image : firstFrame(image)).copy();
}

// Quality as the other lossy savers read it (1…100), and libvips' own default of 50 without one.
// `metadata` null: the bytes carry nothing but pixels, not even the colour profile.
HeifSettings heifSettings(const EncodeSettings& settings, const Metadata* metadata) {
    HeifSettings heif;
    if (settings.quality && std::isfinite(*settings.quality)) heif.quality = std::max(1, qualityFactor(settings.quality));
    heif.keepsProfile = metadata != nullptr;
    if (metadata) heif.exif = uprightExif(*metadata);
    return heif;
}

void writeBytes(const std::filesystem::path& destination, const std::string& bytes) {
    errno = 0;
    std::ofstream file(destination, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file)
        throw ImageFailure::writeFailed("could not write " + destination.string(), fs::writeFailureReason(errno));
}

}  // namespace

void encode(const Bitmap& bitmap, const std::filesystem::path& destination, Codec codec,
            const EncodeSettings& settings) {
    if (bitmap.isNull()) throw ImageFailure(ImageFailure::Kind::WriteFailed, "no picture");
    ensureRuntime();
    try {
        vips::VImage image = encodable(bitmap, codec);
        replaceMetadata(image, settings.metadata ? *settings.metadata : Metadata{}, codec);
        // Strips are read out of order, so only a picture already in memory takes that way.
        if (codec == Codec::Png && settings.threads > 1 && !settings.metadata && accessOf(bitmap) == Access::Random &&
            suitsPngStrips(image))
            return writePngInStrips(image, destination, settings.threads);
        const HeavyEncoderShare share(image, codec);
        if (codec == Codec::Gif && frameCount(image) > 1) {
            writeAnimatedGif(image, destination);
        } else if (codec == Codec::Heif) {
            // A file keeps its colour profile and says it is upright even without metadata.
            static const Metadata none;
            writeBytes(destination, encodeHeif(image, heifSettings(settings, settings.metadata ? settings.metadata : &none)));
        } else {
            save(image, destination.string(), codec, saveOptions(codec, settings));
        }
    } catch (const vips::VError& error) {
        // libvips quotes the system's words (the file's own name may hold any); ImageMagick
        // doesn't, and its half-written file then tells whether the volume filled up.
        const std::string message = takeVipsMessage(error);
        std::optional<std::string> reason = fs::systemReasonIn(message, destination.string());
        if (!reason) reason = fs::fullVolumeReason(destination.parent_path());
        std::error_code ignored;
        std::filesystem::remove(destination, ignored);
        // With lazy pixels, a truncated source shows up only once the encoder pulls its rows.
        const ImageFailure::Kind kind = failureKind(ImageFailure::Kind::WriteFailed, &bitmap);
        if (kind != ImageFailure::Kind::WriteFailed) throw ImageFailure(kind, message);
        throw ImageFailure::writeFailed(message, std::move(reason));
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(destination, ignored);
        throw;
    }
}

std::string encodeToMemory(const Bitmap& bitmap, Codec codec, const EncodeSettings& settings) {
    if (bitmap.isNull()) throw ImageFailure(ImageFailure::Kind::WriteFailed, "no picture");
    ensureRuntime();
    try {
        vips::VImage image = encodable(bitmap, codec);
        replaceMetadata(image, settings.metadata ? *settings.metadata : Metadata{}, codec);
        // Without metadata asked for, nothing at all: not even the resolution block a JPEG saver
        // adds by itself, which costs a small picture several per cent.
        const HeavyEncoderShare share(image, codec);
        if (codec == Codec::Heif) return encodeHeif(image, heifSettings(settings, settings.metadata));
        VipsBlob* blob = saveToMemory(image, codec, saveOptions(codec, settings)->set("strip", !settings.metadata));
        if (!blob) throw ImageFailure(ImageFailure::Kind::WriteFailed, "no encoder");
        if (codec == Codec::Jpeg) return smallerJpeg(bytesOf(blob));
        if (codec == Codec::WebP) return webpWithBareExif(bytesOf(blob));
        return bytesOf(blob);
    } catch (const vips::VError& error) {
        const std::string message = takeVipsMessage(error);
        throw ImageFailure(failureKind(ImageFailure::Kind::WriteFailed, &bitmap), message);
    }
}

bool canEncode(Codec codec) {
    constexpr std::size_t codecCount = 7;
    static std::array<std::once_flag, codecCount> once;
    static std::array<bool, codecCount> isEncodable{};
    const auto index = static_cast<std::size_t>(codec);
    std::call_once(once[index], [&] {
        ensureRuntime();
        try {
            const vips::VImage sample = vips::VImage::black(8, 8, vips::VImage::option()->set("bands", 3))
                                            .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
                                            .cast(VIPS_FORMAT_UCHAR);
            if (codec == Codec::Heif) {
                isEncodable[index] = canEncodeHeif() && !encodeHeif(sample, HeifSettings{}).empty();
            } else if (VipsBlob* blob = saveToMemory(sample, codec, saveOptions(codec, EncodeSettings{}))) {
                vips_area_unref(reinterpret_cast<VipsArea*>(blob));
                isEncodable[index] = true;
            }
        } catch (const vips::VError& error) {
            (void)takeVipsMessage(error);
        } catch (const ImageFailure&) {
            isEncodable[index] = false;
        }
    });
    return isEncodable[index];
}

std::vector<Codec> encodableCodecs() {
    std::vector<Codec> codecs;
    for (Codec codec : {Codec::Png, Codec::Jpeg, Codec::Heif, Codec::WebP, Codec::Tiff, Codec::Gif, Codec::Bmp})
        if (canEncode(codec)) codecs.push_back(codec);
    return codecs;
}

}  // namespace quarrix::image
