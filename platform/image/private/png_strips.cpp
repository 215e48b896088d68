#include "platform/image/private/png_strips.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <initializer_list>
#include <thread>
#include <utility>
#include <vector>

#include <zlib.h>

#include "platform/image/image_failure.h"

namespace quarrix::image {

namespace {

// The libvips saver's defaults, so both paths write the same kind of file.
constexpr int compressionLevel = 6;
constexpr int memoryLevel = 8;
constexpr std::uint8_t noFilter = 0;
// Rows a strip has at least: below this a thread's start costs more than it saves.
constexpr int minimumStripRows = 32;
// Rows computed at a time inside a strip, so a lazy picture (a flatten) holds little at once.
constexpr int rowsPerRead = 64;
// The most bytes a strip takes in, so a strip's output always fits one PNG chunk.
constexpr std::size_t maximumStripBytes = std::size_t{256} << 20;

struct RegionDeleter {
    void operator()(VipsRegion* region) const { g_object_unref(region); }
};

struct DeflateStream {
    z_stream stream{};
    bool isOpen = false;
    ~DeflateStream() {
        if (isOpen) deflateEnd(&stream);
    }
};

// One strip's raw deflate data, and the Adler-32 and length of the bytes it holds. The buffer
// starts at deflate's bound for the strip, about the size of its pixels; left uninitialised, only
// the part deflate writes takes memory.
struct Strip {
    std::unique_ptr<char[]> buffer;
    std::size_t capacity = 0;
    std::size_t length = 0;
    uLong adler = adler32(0, nullptr, 0);
    std::size_t inputBytes = 0;

    std::string_view deflated() const { return {buffer.get(), length}; }
    void reserve(std::size_t bytes) {
        auto larger = std::make_unique_for_overwrite<char[]>(bytes);
        if (length > 0) std::memcpy(larger.get(), buffer.get(), length);
        buffer = std::move(larger);
        capacity = bytes;
    }
};

// Deflates what `stream` holds onto the end of `strip`; it grows only if deflate's bound is ever
// wrong.
void deflateInto(z_stream& stream, Strip& strip, int flush) {
    for (;;) {
        if (strip.length == strip.capacity) strip.reserve(strip.capacity + (std::size_t{1} << 16));
        stream.next_out = reinterpret_cast<Bytef*>(strip.buffer.get() + strip.length);
        stream.avail_out = static_cast<uInt>(std::min<std::size_t>(strip.capacity - strip.length, UINT32_MAX));
        const uInt offered = stream.avail_out;
        const int status = deflate(&stream, flush);
        strip.length += offered - stream.avail_out;
        if (status == Z_STREAM_ERROR) throw ImageFailure(ImageFailure::Kind::WriteFailed, "deflate failed");
        if (status == Z_STREAM_END) return;
        // Done when the input is taken and deflate stopped with room to spare; a finish only
        // once the stream has ended.
        if (stream.avail_in == 0 && stream.avail_out > 0 && flush != Z_FINISH) return;
    }
}

Strip compressStrip(const vips::VImage& image, int top, int rows, bool isLast) {
    const int width = image.width();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * image.bands();
    Strip strip;
    DeflateStream deflater;
    if (deflateInit2(&deflater.stream, compressionLevel, Z_DEFLATED, -MAX_WBITS, memoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ImageFailure(ImageFailure::Kind::WriteFailed, "out of memory");
    deflater.isOpen = true;
    strip.reserve(deflateBound(&deflater.stream, static_cast<uLong>((rowBytes + 1) * rows)) + 64);

    const std::unique_ptr<VipsRegion, RegionDeleter> region(vips_region_new(image.get_image()));
    if (!region) throw vips::VError();
    std::vector<std::uint8_t> line(rowBytes + 1);
    line[0] = noFilter;
    for (int first = top; first < top + rows; first += rowsPerRead) {
        const int count = std::min(rowsPerRead, top + rows - first);
        VipsRect area{0, first, width, count};
        if (vips_region_prepare(region.get(), &area)) throw vips::VError();
        for (int y = first; y < first + count; ++y) {
            std::memcpy(line.data() + 1, VIPS_REGION_ADDR(region.get(), 0, y), rowBytes);
            strip.adler = adler32_z(strip.adler, line.data(), line.size());
            deflater.stream.next_in = line.data();
            deflater.stream.avail_in = static_cast<uInt>(line.size());
            deflateInto(deflater.stream, strip, Z_NO_FLUSH);
        }
    }
    strip.inputBytes = (rowBytes + 1) * static_cast<std::size_t>(rows);
    // A sync flush ends on a byte boundary without marking the last block: the next strip's
    // blocks carry straight on.
    deflater.stream.avail_in = 0;
    deflateInto(deflater.stream, strip, isLast ? Z_FINISH : Z_SYNC_FLUSH);
    return strip;
}

std::vector<Strip> compressStrips(const vips::VImage& image, int threads) {
    const int height = image.height();
    const std::size_t lineBytes = static_cast<std::size_t>(image.width()) * image.bands() + 1;
    const int byCores = std::clamp((height + minimumStripRows - 1) / minimumStripRows, 1, std::max(threads, 1));
    const auto bySize = static_cast<int>(std::min<std::size_t>(lineBytes * height / maximumStripBytes + 1, height));
    const int stripCount = std::max(byCores, bySize);
    const int stripRows = (height + stripCount - 1) / stripCount;
    std::vector<Strip> strips(static_cast<std::size_t>((height + stripRows - 1) / stripRows));
    std::vector<std::exception_ptr> failures(strips.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t index = next++; index < strips.size(); index = next++) {
            try {
                const int top = static_cast<int>(index) * stripRows;
                strips[index] = compressStrip(image, top, std::min(stripRows, height - top), index + 1 == strips.size());
            } catch (...) {
                failures[index] = std::current_exception();
            }
        }
    };
    std::vector<std::jthread> helpers;
    const std::size_t workers = std::min(strips.size(), static_cast<std::size_t>(std::max(threads, 1)));
    for (std::size_t helper = 1; helper < workers; ++helper) helpers.emplace_back(work);
    work();
    helpers.clear();
    for (const auto& failure : failures)
        if (failure) std::rethrow_exception(failure);
    return strips;
}

class PngFile {
public:
    explicit PngFile(const std::filesystem::path& destination) : m_file(std::fopen(destination.c_str(), "wb")) {
        if (!m_file) fail();
    }
    ~PngFile() {
        if (m_file) std::fclose(m_file);
    }
    PngFile(const PngFile&) = delete;
    PngFile& operator=(const PngFile&) = delete;

    void write(std::string_view bytes) {
        // An empty piece (IEND's data, a middle strip's) has no buffer at all: fwrite must not
        // be handed a null pointer, even for no bytes.
        if (bytes.empty()) return;
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) fail();
    }

    // A chunk whose data is the pieces one after the other.
    void chunk(std::string_view type, std::initializer_list<std::string_view> pieces) {
        std::size_t length = 0;
        uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(type.data()), type.size());
        for (auto piece : pieces) {
            length += piece.size();
            // Never an empty piece: zlib answers a null buffer with a fresh CRC, not the one given.
            if (!piece.empty()) crc = crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), piece.size());
        }
        write(bigEndian32(static_cast<std::uint32_t>(length)));
        write(type);
        for (auto piece : pieces) write(piece);
        write(bigEndian32(static_cast<std::uint32_t>(crc)));
    }

    // Data reaches the disk only now; a full volume shows here.
    void close() {
        std::FILE* file = std::exchange(m_file, nullptr);
        const bool isFlushed = std::fflush(file) == 0;
        const int flushError = errno;
        const bool isClosed = std::fclose(file) == 0;
        if (!isFlushed) throw ImageFailure(ImageFailure::Kind::WriteFailed, std::strerror(flushError));
        if (!isClosed) fail();
    }

    static std::string bigEndian32(std::uint32_t value) {
        return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    }

private:
    [[noreturn]] static void fail() { throw ImageFailure(ImageFailure::Kind::WriteFailed, std::strerror(errno)); }

    std::FILE* m_file;
};

std::uint8_t colourType(int bands) {
    switch (bands) {
    case 1: return 0;  // grey
    case 2: return 4;  // grey and alpha
    case 3: return 2;  // RGB
    default: return 6;  // RGBA
    }
}

// Pixels per metre from libvips' pixels per millimetre, rounded as its saver does.
std::uint32_t pixelsPerMetre(double perMillimetre) {
    return static_cast<std::uint32_t>(std::clamp(std::rint(perMillimetre * 1000.0), 0.0, 2147483647.0));
}

}  // namespace

bool suitsPngStrips(const vips::VImage& image) {
    if (image.format() != VIPS_FORMAT_UCHAR || image.get_typeof(VIPS_META_ICC_NAME) != 0) return false;
    switch (image.interpretation()) {
    case VIPS_INTERPRETATION_sRGB: return image.bands() == 3 || image.bands() == 4;
    case VIPS_INTERPRETATION_B_W: return image.bands() == 1 || image.bands() == 2;
    default: return false;
    }
}

void writePngInStrips(const vips::VImage& image, const std::filesystem::path& destination, int threads) {
    std::vector<Strip> strips = compressStrips(image, threads);

    // The zlib wrapper around the joined pieces: its header (deflate, 32 KB window, default
    // level), then the Adler-32 of everything.
    const std::string zlibHeader{"\x78\x9C", 2};
    uLong adler = strips.front().adler;
    for (std::size_t index = 1; index < strips.size(); ++index)
        adler = adler32_combine(adler, strips[index].adler, static_cast<z_off_t>(strips[index].inputBytes));
    const std::string zlibTrailer = PngFile::bigEndian32(static_cast<std::uint32_t>(adler));

    std::string header = PngFile::bigEndian32(static_cast<std::uint32_t>(image.width())) +
                         PngFile::bigEndian32(static_cast<std::uint32_t>(image.height()));
    header += {char(8), char(colourType(image.bands())), char(0), char(0), char(0)};
    std::string density = PngFile::bigEndian32(pixelsPerMetre(image.xres())) +
                          PngFile::bigEndian32(pixelsPerMetre(image.yres())) + char(1);

    PngFile file(destination);
    file.write(std::string_view{"\x89PNG\r\n\x1A\n", 8});
    file.chunk("IHDR", {header});
    file.chunk("pHYs", {density});
    for (std::size_t index = 0; index < strips.size(); ++index) {
        const bool isFirst = index == 0, isLast = index + 1 == strips.size();
        file.chunk("IDAT", {isFirst ? std::string_view(zlibHeader) : std::string_view{}, strips[index].deflated(),
                            isLast ? std::string_view(zlibTrailer) : std::string_view{}});
        strips[index].buffer.reset();  // freed as it goes out
    }
    file.chunk("IEND", {});
    file.close();
}

}  // namespace quarrix::image
