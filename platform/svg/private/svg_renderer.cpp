#include "platform/svg/private/svg_renderer.h"
#include "platform/free_with.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include <fcntl.h>
#include <gio/gunixinputstream.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include "platform/svg/private/png_writer.h"
#include "platform/svg/svg_failure.h"

namespace quarrix::svg::detail {

namespace {

using ObjectOwner = std::unique_ptr<GObject, FreeWith<g_object_unref>>;
using ErrorOwner = std::unique_ptr<GError, FreeWith<g_error_free>>;
using SurfaceOwner = std::unique_ptr<cairo_surface_t, FreeWith<cairo_surface_destroy>>;
using ContextOwner = std::unique_ptr<cairo_t, FreeWith<cairo_destroy>>;

// CSS's reference: 96 pixels to the inch, so "1in", "72pt" and "96px" all mean 96 pixels.
constexpr double cssPixelsPerInch = 96;
// Cairo's image surfaces stop at 32,767 pixels a side.
constexpr int largestSurfaceSide = 32767;
// Rows are rendered in bands of about this many bytes of pixels.
constexpr std::int64_t bandBytes = std::int64_t{128} << 20;

std::string messageOf(GError* error) { return error && error->message ? error->message : "unknown error"; }

bool isUsable(double side) { return std::isfinite(side) && side > 0; }

DrawingSize measured(RsvgHandle* handle) {
    DrawingSize size;
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &size.width, &size.height) && isUsable(size.width) &&
        isUsable(size.height))
        return size;
    // No width and height (or only percentages): the viewBox gives the drawing's own size.
    gboolean hasViewBox = FALSE;
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, nullptr, nullptr, nullptr, nullptr, &hasViewBox, &viewBox);
    if (hasViewBox && isUsable(viewBox.width) && isUsable(viewBox.height)) return {viewBox.width, viewBox.height};
    throw SvgFailure(SvgFailure::Kind::Unreadable, "the drawing has no size");
}

void checkSurface(cairo_surface_t* surface) {
    const cairo_status_t status = cairo_surface_status(surface);
    if (status == CAIRO_STATUS_NO_MEMORY || status == CAIRO_STATUS_INVALID_SIZE)
        throw SvgFailure(SvgFailure::Kind::TooLarge, cairo_status_to_string(status));
    if (status != CAIRO_STATUS_SUCCESS)
        throw SvgFailure(SvgFailure::Kind::EncodeFailed, cairo_status_to_string(status));
}

// Cairo keeps 8-bit ARGB premultiplied in native-endian words; files and callers want RGBA.
void toStraightRgba(const std::uint8_t* source, int width, std::uint8_t* target) {
    for (int x = 0; x < width; ++x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, source + static_cast<std::size_t>(x) * 4, 4);
        const std::uint32_t alpha = pixel >> 24;
        std::uint32_t red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
        if (alpha != 0 && alpha != 255) {
            red = (red * 255 + alpha / 2) / alpha;
            green = (green * 255 + alpha / 2) / alpha;
            blue = (blue * 255 + alpha / 2) / alpha;
        }
        target[x * 4 + 0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(red, 255));
        target[x * 4 + 1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(green, 255));
        target[x * 4 + 2] = static_cast<std::uint8_t>(std::min<std::uint32_t>(blue, 255));
        target[x * 4 + 3] = static_cast<std::uint8_t>(alpha);
    }
}

void checkPixelCount(int width, int height) {
    if (width <= 0 || height <= 0 || std::int64_t{width} * height > maxPixels)
        throw SvgFailure(SvgFailure::Kind::TooLarge, std::to_string(width) + " × " + std::to_string(height));
}

int bandHeight(int width, int height) {
    const std::int64_t rows = bandBytes / (std::int64_t{width} * 4);
    return static_cast<int>(std::clamp<std::int64_t>(rows, 1, std::min(height, largestSurfaceSide)));
}

std::vector<std::uint8_t> rowBuffer(int width, int rows) {
    try {
        return std::vector<std::uint8_t>(static_cast<std::size_t>(width) * rows * 4);
    } catch (const std::bad_alloc&) {
        throw SvgFailure(SvgFailure::Kind::TooLarge, "out of memory");
    }
}

}  // namespace

struct Renderer::Handle {
    ObjectOwner object;
    DrawingSize size;

    RsvgHandle* rsvg() const { return RSVG_HANDLE(object.get()); }

    void draw(cairo_t* context, double width, double height) const {
        GError* error = nullptr;
        const RsvgRectangle viewport{0, 0, width, height};
        const bool isDrawn = rsvg_handle_render_document(rsvg(), context, &viewport, &error);
        const ErrorOwner owner(error);
        // librsvg refuses to draw what breaks its limits (references nested too deep, say).
        if (!isDrawn) throw SvgFailure(SvgFailure::Kind::Unreadable, messageOf(error));
    }

    // Rows [firstRow, firstRow + rows) of the drawing stretched over width × height pixels, as
    // straight RGBA, in columns no wider than cairo allows.
    void renderRows(int width, int height, int firstRow, int rows, std::uint8_t* target) const {
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
        for (int firstColumn = 0; firstColumn < width; firstColumn += largestSurfaceSide) {
            const int columns = std::min(largestSurfaceSide, width - firstColumn);
            const SurfaceOwner surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, columns, rows));
            checkSurface(surface.get());
            const ContextOwner context(cairo_create(surface.get()));
            cairo_translate(context.get(), -firstColumn, -firstRow);
            cairo_scale(context.get(), width / size.width, height / size.height);
            draw(context.get(), size.width, size.height);
            cairo_surface_flush(surface.get());
            checkSurface(surface.get());
            const std::uint8_t* pixels = cairo_image_surface_get_data(surface.get());
            const int stride = cairo_image_surface_get_stride(surface.get());
            for (int row = 0; row < rows; ++row)
                toStraightRgba(pixels + static_cast<std::size_t>(row) * stride, columns,
                               target + row * rowBytes + static_cast<std::size_t>(firstColumn) * 4);
        }
    }
};

Renderer::Renderer(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;
Renderer::~Renderer() = default;

namespace {

// No RSVG_HANDLE_FLAG_UNLIMITED: libxml2's limits on depth and size stay on for untrusted files.
std::unique_ptr<Renderer::Handle> adopt(RsvgHandle* handle, GError* error) {
    const ErrorOwner errorOwner(error);
    if (!handle) throw SvgFailure(SvgFailure::Kind::Unreadable, messageOf(error));
    auto result = std::make_unique<Renderer::Handle>();
    result->object.reset(G_OBJECT(handle));
    rsvg_handle_set_dpi(handle, cssPixelsPerInch);
    result->size = measured(handle);
    return result;
}

}  // namespace

Renderer Renderer::open(const std::filesystem::path& file) {
    // Read as a stream with no base file, as if the text came from memory: librsvg then resolves
    // no link at all, so neither a picture nor an XInclude can pull another file from the folder
    // into the result. Only data: URLs, which hold what they show, still draw. The stream reads
    // our own descriptor rather than a GFile: a GFile would first load GIO's virtual file system
    // modules, which costs more than drawing a small icon, in every renderer started.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) throw SvgFailure(SvgFailure::Kind::Unreadable, std::strerror(errno));
    const ObjectOwner stream(G_OBJECT(g_unix_input_stream_new(descriptor, TRUE)));
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_stream_sync(G_INPUT_STREAM(stream.get()), nullptr,
                                                          RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
    return Renderer(adopt(handle, error));
}

Renderer Renderer::fromText(std::string_view text) {
    GError* error = nullptr;
    // No base file: every reference to another file is refused.
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error);
    return Renderer(adopt(handle, error));
}

DrawingSize Renderer::size() const { return m_handle->size; }

namespace {

// The PDF's bytes go through our own file rather than cairo's: cairo's stream keeps no errno, and
// a full disk must reach the user as such.
class PdfFile {
public:
    explicit PdfFile(const std::filesystem::path& destination) : m_file(std::fopen(destination.c_str(), "wb")) {
        if (!m_file) throw SvgFailure(SvgFailure::Kind::WriteFailed, std::strerror(errno));
    }
    ~PdfFile() {
        if (m_file) std::fclose(m_file);
    }
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        auto* file = static_cast<PdfFile*>(closure);
        if (file->m_error == 0 && std::fwrite(data, 1, length, file->m_file) != length) file->m_error = errno ? errno : EIO;
        return file->m_error == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    }

    // The first write error, else that of the final flush and close: the data reaches the disk
    // only then, and a full volume may show there alone.
    void close() {
        std::FILE* file = std::exchange(m_file, nullptr);
        if (m_error == 0 && std::fflush(file) != 0) m_error = errno ? errno : EIO;
        if (std::fclose(file) != 0 && m_error == 0) m_error = errno ? errno : EIO;
        if (m_error != 0) throw SvgFailure(SvgFailure::Kind::WriteFailed, std::strerror(m_error));
    }

    bool hasFailed() const { return m_error != 0; }
    std::string reason() const { return std::strerror(m_error); }

private:
    std::FILE* m_file;
    int m_error = 0;
};

}  // namespace

void Renderer::writePdf(const std::filesystem::path& destination) const {
    const DrawingSize size = m_handle->size;
    PdfFile file(destination);
    {
        const SurfaceOwner surface(cairo_pdf_surface_create_for_stream(&PdfFile::write, &file, size.width, size.height));
        checkSurface(surface.get());
        const ContextOwner context(cairo_create(surface.get()));
        m_handle->draw(context.get(), size.width, size.height);
        cairo_show_page(context.get());
        // The document is complete only once the surface is finished.
        cairo_surface_finish(surface.get());
        if (file.hasFailed()) throw SvgFailure(SvgFailure::Kind::WriteFailed, file.reason());
        checkSurface(surface.get());
    }
    file.close();
}

bool Renderer::writePng(const std::filesystem::path& destination, int width, int height,
                           const BandCallback& onBand) const {
    checkPixelCount(width, height);
    const int band = bandHeight(width, height);
    std::vector<std::uint8_t> rows = rowBuffer(width, band);
    detail::PngWriter writer(destination, width, height);
    for (int firstRow = 0; firstRow < height; firstRow += band) {
        const int count = std::min(band, height - firstRow);
        m_handle->renderRows(width, height, firstRow, count, rows.data());
        writer.writeRows(rows.data(), count);
        if (onBand && !onBand(static_cast<double>(firstRow + count) / height)) return false;
    }
    writer.finish();
    return true;
}

std::vector<std::uint8_t> Renderer::rgba(int width, int height) const {
    checkPixelCount(width, height);
    std::vector<std::uint8_t> pixels = rowBuffer(width, height);
    const int band = bandHeight(width, height);
    for (int firstRow = 0; firstRow < height; firstRow += band)
        m_handle->renderRows(width, height, firstRow, std::min(band, height - firstRow),
                             pixels.data() + static_cast<std::size_t>(firstRow) * width * 4);
    return pixels;
}

}  // namespace quarrix::svg::detail
