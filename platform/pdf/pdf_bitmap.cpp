/*
 * Draws a PDF page into an RGB pixmap and writes the pixels out as PNG or JPEG. Document::render()
 * clears the pixmap to white, hands it to a Bitmap and then runs the page through a draw device
 * onto it. The Bitmap keeps the MuPDF context beside the pixmap because dropping the pixmap needs
 * it. Both writers encode in memory first and turn file-system errors into PdfFailure.
 */
#include "platform/pdf/pdf_bitmap.h"

#include "platform/fs/file_system.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/private/file_sink.h"
#include "platform/pdf/private/jpeg_encoder.h"
#include "platform/pdf/private/mupdf.h"
#include "platform/pdf/private/page_bounds.h"

#include <utility>

namespace quarrix::pdf {

using namespace detail;

// The source is left with null pointers, so its destructor drops nothing; it may then only be
// destroyed or assigned to.
Bitmap::Bitmap(Bitmap&& other) noexcept
    : m_context(std::exchange(other.m_context, nullptr)), m_pixmap(std::exchange(other.m_pixmap, nullptr)) {}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (this != &other) {
        if (m_pixmap) fz_drop_pixmap(m_context, m_pixmap);
        m_context = std::exchange(other.m_context, nullptr);
        m_pixmap = std::exchange(other.m_pixmap, nullptr);
    }
    return *this;
}

Bitmap::~Bitmap() {
    if (m_pixmap) fz_drop_pixmap(m_context, m_pixmap);
}

int Bitmap::width() const { return fz_pixmap_width(m_context, m_pixmap); }
int Bitmap::height() const { return fz_pixmap_height(m_context, m_pixmap); }

std::span<const std::uint8_t> Bitmap::samples() const {
    // The cast comes before the multiplication so that it is done in size_t: 30 000 × 30 000
    // pixels take 2.7 billion bytes, more than an int holds. The returned span is valid only while
    // this Bitmap holds the pixmap.
    const size_t size = static_cast<size_t>(fz_pixmap_stride(m_context, m_pixmap)) * height();
    return {fz_pixmap_samples(m_context, m_pixmap), size};
}

void Bitmap::writePng(const std::filesystem::path& file) const {
    fz_buffer* buffer = nullptr;
    guarded(m_context, [&] {
        buffer = fz_new_buffer_from_pixmap_as_png(m_context, m_pixmap, fz_default_color_params);
    });
    // The data pointer below points into this buffer, so the owner has to outlive the write.
    BufferHandle owner(buffer, {m_context});
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(m_context, buffer, &data);
    try {
        fs::writeFileNoReplace(file, std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const fs::FileSystemError& error) {
        throw PdfFailure(PdfFailure::Kind::Failed, error.what(), error.reason());
    }
}

void Bitmap::writeJpeg(const std::filesystem::path& file, int quality) const {
    const std::string bytes =
        encodeJpeg(samples(), width(), height(), 3, fz_pixmap_stride(m_context, m_pixmap), quality);
    try {
        fs::writeFileNoReplace(file, bytes);
    } catch (const fs::FileSystemError& error) {
        throw PdfFailure(PdfFailure::Kind::Failed, error.what(), error.reason());
    }
}

Bitmap Document::render(int index, int width, int height, PageBox box) const {
    pdf_page* page = nullptr;
    guarded(m_context, [&] { page = pdf_load_page(m_context, m_document, index); });
    PageHandle pageOwner(page, {m_context});

    fz_pixmap* pixmap = nullptr;
    guarded(m_context, [&] {
        pixmap = fz_new_pixmap(m_context, fz_device_rgb(m_context), width, height, nullptr, 0);
        fz_clear_pixmap_with_value(m_context, pixmap, 255);
    });
    // Owned from here on, so a failure while drawing still frees the pixmap.
    Bitmap bitmap(m_context, pixmap);

    // Scale each axis on its own so the rounded bitmap is covered edge to edge.
    fz_matrix transform{};
    guarded(m_context, [&] {
        const fz_rect bounds = pageBounds(m_context, page->obj, box);
        // A box of 595 × 842 drawn at 827 × 1169 gets scales of about 1.3899 across and 1.3884
        // down.
        const float scaleX = static_cast<float>(width) / (bounds.x1 - bounds.x0);
        const float scaleY = static_cast<float>(height) / (bounds.y1 - bounds.y0);
        // The box corner moves to the origin first and is scaled second; the other way round the
        // offset would be in the wrong units.
        transform = fz_concat(fz_translate(-bounds.x0, -bounds.y0), fz_scale(scaleX, scaleY));
    });
    fz_device* device = nullptr;
    guarded(m_context, [&] { device = fz_new_draw_device(m_context, fz_identity, pixmap); });
    DeviceHandle deviceOwner(device, {m_context});
    guarded(m_context, [&] {
        pdf_run_page(m_context, page, device, transform, nullptr);
        // Closing flushes what the device still holds; the handle only drops it.
        fz_close_device(m_context, device);
    });
    return bitmap;
}

}  // namespace quarrix::pdf
