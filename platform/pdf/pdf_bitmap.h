// A rendered page: opaque 8-bit RGB pixels, written out as PNG or JPEG. Rows are tightly packed
// (stride = width × 3) so other encoders can take the samples directly.
//
// Like Document, a Bitmap belongs to the thread that made it.
#pragma once

#include "platform/pdf/pdf_failure.h"

#include <cstdint>
#include <filesystem>
#include <span>

struct fz_context;
struct fz_pixmap;

namespace quarrix::pdf {

class Bitmap {
public:
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    ~Bitmap();

    int width() const;
    int height() const;
    std::span<const std::uint8_t> samples() const;

    // Both create `file` exclusively; a failure leaves no file behind.
    void writePng(const std::filesystem::path& file) const;
    void writeJpeg(const std::filesystem::path& file, int quality) const;

private:
    friend class Document;
    Bitmap(fz_context* context, fz_pixmap* pixmap) : m_context(context), m_pixmap(pixmap) {}
    fz_context* m_context = nullptr;
    fz_pixmap* m_pixmap = nullptr;
};

}  // namespace quarrix::pdf
