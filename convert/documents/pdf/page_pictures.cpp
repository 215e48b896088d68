// Pages into picture files: every page rendered and written as PNG or JPEG by MuPDF, other
// formats through the image engine. Kept apart from the page walk (pdf_pages.cpp) so that the
// tools that never write a picture (merging, splitting, re-saving) link nothing of the image
// engine.
#include "convert/documents/pdf/pdf_ops.h"

#include "catalog/tool_error.h"
#include "convert/documents/image/image_ops.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace quarrix::PDFOps {

namespace {

std::string nameOf(const stdfs::path& file) { return file.filename().string(); }

// PNG and JPEG straight from MuPDF's encoders; every other format through the image engine.
void writePage(const pdf::Bitmap& bitmap, const stdfs::path& file, ImageFormat format) {
    try {
        if (format == ImageFormat::Jpg) return bitmap.writeJpeg(file, 92);
        if (format == ImageFormat::Png) return bitmap.writePng(file);
    } catch (const pdf::PdfFailure& failure) {
        throw ToolError::writeFailed(nameOf(file), failure.reason());
    }
    const int width = bitmap.width();
    const int height = bitmap.height();
    const std::span<const std::uint8_t> samples = bitmap.samples();
    const std::size_t stride = samples.size() / static_cast<std::size_t>(std::max(height, 1));
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = samples.data() + y * stride;
        std::uint8_t* out = rgba.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            out[4 * x] = row[3 * x];
            out[4 * x + 1] = row[3 * x + 1];
            out[4 * x + 2] = row[3 * x + 2];
            out[4 * x + 3] = 255;
        }
    }
    ImageOps::write(image::Bitmap::fromRgba(width, height, rgba), file, format, std::nullopt, nullptr);
}

}  // namespace

std::vector<stdfs::path> renderPages(const stdfs::path& pdfFile, const stdfs::path& folder, ImageFormat format,
                                     int dpi, const JobControl* control, const ProgressCallback& progress,
                                     int threads) {
    const std::string base = pdfFile.stem().string();
    const std::string extension(fileExtension(format));
    int count = 0;
    {
        // Opened once here for the checks a reader meets first (unreadable, locked).
        const pdf::Document document = openDocument(pdfFile);
        count = document.pageCount();
    }
    checkPageFileCount(count);
    std::vector<stdfs::path> written(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index)
        written[static_cast<std::size_t>(index)] = folder / pageFileName(base, index + 1, count, extension);

    // Pages are handed out one at a time to workers that each open the document for themselves:
    // a MuPDF document belongs to the thread that opened it. The first error stops them all.
    std::mutex lock;
    int next = 0;
    int finished = 0;
    std::exception_ptr failure;
    const auto take = [&]() -> std::optional<int> {
        std::lock_guard guard(lock);
        if (failure || next >= count) return std::nullopt;
        return next++;
    };
    const auto work = [&] {
        try {
            std::optional<pdf::Document> document;
            while (const std::optional<int> index = take()) {
                waitWhilePaused(control);
                if (isStopped(control)) throw ToolError::stopped();
                if (!document) document.emplace(openDocument(pdfFile));
                std::optional<pdf::Bitmap> bitmap = render(*document, *index, dpi);
                if (!bitmap) throw ToolError::unreadable(nameOf(pdfFile));
                writePage(*bitmap, written[static_cast<std::size_t>(*index)], format);
                std::lock_guard guard(lock);
                // The last page's report is the caller's.
                if (++finished < count && progress && !failure) progress(static_cast<double>(finished) / count);
            }
        } catch (...) {
            std::lock_guard guard(lock);
            if (!failure) failure = std::current_exception();
        }
    };
    const int workers = std::clamp(threads, 1, std::max(count, 1));
    std::vector<std::jthread> pool;
    for (int worker = 1; worker < workers; ++worker) pool.emplace_back(work);
    work();
    pool.clear();
    if (failure) std::rethrow_exception(failure);
    return written;
}

}  // namespace quarrix::PDFOps
