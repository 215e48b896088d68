#include "convert/documents/pdf/make_searchable.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <future>

#include "catalog/tool_error.h"
#include "convert/documents/pdf/pdf_ops.h"
#include "convert/documents/text/text_errors.h"
#include "platform/ocr/ocr_failure.h"
#include "platform/ocr/recognition_pool.h"
#include "platform/pdf/pdf_text_layer.h"

namespace quarrix::PDFOps {

namespace {

// Tesseract reads body text best at 300 dpi.
constexpr int layerDpi = 300;
// Recognising the pages is nearly all the work; writing the copy is the rest.
constexpr double recognitionShare = 0.9;

bool hasText(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return !std::isspace(c); });
}

// A page on its way through recognition, and how its pixels map back onto it.
struct PendingPage {
    int index = 0;
    double pointsPerPixelX = 1;
    double pointsPerPixelY = 1;
    std::future<std::vector<ocr::RecognizedLine>> lines;
};

std::vector<pdf::InvisibleWord> invisibleWords(const std::vector<ocr::RecognizedLine>& lines, const PendingPage& page) {
    std::vector<pdf::InvisibleWord> words;
    for (const auto& line : lines) {
        const double size = std::max(1, line.box.bottom - line.box.top) * page.pointsPerPixelY;
        for (std::size_t i = 0; i < line.words.size(); ++i) {
            const auto& word = line.words[i];
            words.push_back({word.text, word.baselineStartX * page.pointsPerPixelX,
                             word.baselineStartY * page.pointsPerPixelY, word.baselineEndX * page.pointsPerPixelX,
                             word.baselineEndY * page.pointsPerPixelY, size, i + 1 == line.words.size()});
        }
    }
    return words;
}

void addTextLayer(pdf::Document& document, const std::string& sourceName, const JobControl* control,
                  const ProgressCallback& progress) {
    const int count = document.pageCount();
    pdf::TextLayerWriter writer(document, ocr::glyphlessFontData());
    auto& pool = ocr::RecognitionPool::shared();
    std::deque<PendingPage> pending;
    int finished = 0;
    // Words are added in page order on this thread, which owns the document.
    auto finishOldest = [&] {
        PendingPage page = std::move(pending.front());
        pending.pop_front();
        std::vector<ocr::RecognizedLine> lines;
        try {
            lines = page.lines.get();
        } catch (const ocr::OcrFailure& failure) {
            throw TextOps::recognitionError(failure);
        }
        try {
            writer.addWords(page.index, invisibleWords(lines, page));
        } catch (const pdf::PdfFailure&) {
            // A page whose objects cannot take the words stays as it was, unsearchable.
        }
        if (progress) progress(recognitionShare * ++finished / std::max(count, 1));
    };

    for (int index = 0; index < count; ++index) {
        waitWhilePaused(control);
        if (isStopped(control)) throw ToolError::stopped();
        // Draw ahead of recognition by at most one page per recognition thread, so memory stays
        // bounded on long documents.
        while (pending.size() > static_cast<std::size_t>(pool.width())) finishOldest();

        pdf::Size size;
        try {
            if (hasText(document.pageText(index))) {
                ++finished;
                continue;
            }
            size = document.pageSize(index);
        } catch (const pdf::PdfFailure&) {
            throw ToolError::unreadable(sourceName);
        }
        const int dpi = ocr::recognitionDpi(size.width, size.height, layerDpi);
        // The words are placed over the page as viewers show it, so that is what is read.
        std::optional<pdf::Bitmap> bitmap = render(document, index, dpi, pdf::PageBox::Visible);
        if (!bitmap) throw ToolError::unreadable(sourceName);
        PendingPage page{index, size.width / bitmap->width(), size.height / bitmap->height(), {}};
        ocr::Picture picture = ocr::greyPicture(bitmap->samples().data(), bitmap->width(), bitmap->height());
        bitmap.reset();
        page.lines = pool.submit(std::move(picture), dpi);
        pending.push_back(std::move(page));
    }
    while (!pending.empty()) finishOldest();
}

}  // namespace

void makeSearchable(const std::filesystem::path& source, const std::filesystem::path& destination,
                    const JobControl* control, const ProgressCallback& progress) {
    const ProgressCallback writeProgress = [&](double fraction) {
        if (progress) progress(recognitionShare + fraction * (1 - recognitionShare));
    };
    save(source, destination, {}, control, writeProgress,
         [&](pdf::Document& document) { addTextLayer(document, source.filename().string(), control, progress); });
}

}  // namespace quarrix::PDFOps
