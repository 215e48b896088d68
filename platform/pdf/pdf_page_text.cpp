#include "platform/pdf/pdf_page_text.h"

#include "platform/pdf/private/mupdf.h"

#include <cmath>
#include <cstring>

namespace quarrix::pdf {

using namespace detail;

namespace {

using StextHandle = std::unique_ptr<fz_stext_page, DropWith<fz_drop_stext_page>>;

void appendUtf8(std::string& out, int character) {
    char buffer[8];
    const int length = fz_runetochar(buffer, character);
    out.append(buffer, static_cast<std::size_t>(length));
}

// MuPDF's font flags, helped by the name for the standard fonts, whose files may not say.
struct FontStyle {
    bool isBold = false, isItalic = false, isMonospace = false;
    bool operator==(const FontStyle&) const = default;
};

FontStyle styleOf(fz_context* context, fz_font* font) {
    FontStyle style;
    if (!font) return style;
    const char* name = fz_font_name(context, font);
    const auto has = [&](const char* part) { return name && std::strstr(name, part) != nullptr; };
    style.isBold = fz_font_is_bold(context, font) || has("Bold") || has("Black") || has("Heavy");
    style.isItalic = fz_font_is_italic(context, font) || has("Italic") || has("Oblique");
    style.isMonospace = fz_font_is_monospaced(context, font) || has("Courier") || has("Mono");
    return style;
}

}  // namespace

PageTextReader::PageTextReader(const std::filesystem::path& file) : m_context(threadContext()) {
    const std::string name = file.string();
    pdf_document* opened = nullptr;
    try {
        guarded(m_context, [&] { opened = pdf_open_document(m_context, name.c_str()); });
    } catch (const PdfFailure& failure) {
        if (failure.kind() == PdfFailure::Kind::TooLarge) throw;
        throw PdfFailure(PdfFailure::Kind::Damaged, failure.what());
    }
    fz_document* document = &opened->super;
    m_document = document;
    int needsPassword = 0;
    guarded(m_context, [&] {
        needsPassword = fz_needs_password(m_context, document) && !fz_authenticate_password(m_context, document, "");
    });
    if (needsPassword) {
        fz_drop_document(m_context, m_document);
        m_document = nullptr;
        throw PdfFailure(PdfFailure::Kind::Unsupported, "needs a password");
    }
}

PageTextReader::~PageTextReader() {
    if (m_document) fz_drop_document(m_context, m_document);
}

int PageTextReader::pageCount() const {
    int count = 0;
    guarded(m_context, [&] { count = fz_count_pages(m_context, m_document); });
    return count;
}

std::vector<TextLine> PageTextReader::lines(int index) const {
    fz_stext_page* page = nullptr;
    guarded(m_context, [&] { page = fz_new_stext_page_from_page_number(m_context, m_document, index, nullptr); });
    StextHandle owner(page, {m_context});
    std::vector<TextLine> lines;
    for (fz_stext_block* block = page->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            TextLine made;
            made.bounds = {line->bbox.x0, line->bbox.y0, line->bbox.x1 - line->bbox.x0, line->bbox.y1 - line->bbox.y0};
            FontStyle lastStyle;
            fz_font* lastFont = nullptr;
            for (fz_stext_char* character = line->first_char; character; character = character->next) {
                const double size = std::isfinite(character->size) ? character->size : 0;
                if (made.spans.empty() || character->font != lastFont || made.spans.back().size != size) {
                    const FontStyle style = character->font == lastFont ? lastStyle : styleOf(m_context, character->font);
                    lastFont = character->font;
                    lastStyle = style;
                    if (made.spans.empty() || made.spans.back().size != size || !(style == FontStyle{made.spans.back().isBold, made.spans.back().isItalic, made.spans.back().isMonospace}))
                        made.spans.push_back({{}, size, style.isBold, style.isItalic, style.isMonospace});
                }
                appendUtf8(made.spans.back().text, character->c);
            }
            if (!made.spans.empty()) lines.push_back(std::move(made));
        }
    }
    return lines;
}

}  // namespace quarrix::pdf
