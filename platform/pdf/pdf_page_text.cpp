/*
 * Reads the text of a PDF through MuPDF and hands it back as lines split into spans of one size,
 * style and web link. The constructor opens the document and settles the password question, so the
 * other methods can rely on an open document. For a page, lines() has MuPDF build structured text,
 * loads the page's web links beside it, then walks blocks, lines and characters, starting a span
 * where something changes. The result is made of copies, so it outlives the MuPDF page it came
 * from.
 */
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
    // fz_runetochar writes no terminating zero, so the returned length decides how much is
    // appended: U+00E9 gives two bytes.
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
    // Text without a font counts as plain: all three flags stay false.
    if (!font) return style;
    const char* name = fz_font_name(context, font);
    // The match is case-sensitive and finds the part anywhere: "Courier-BoldOblique" sets all
    // three flags, while "Semibold" does not match "Bold".
    const auto has = [&](const char* part) { return name && std::strstr(name, part) != nullptr; };
    style.isBold = fz_font_is_bold(context, font) || has("Bold") || has("Black") || has("Heavy");
    style.isItalic = fz_font_is_italic(context, font) || has("Italic") || has("Oblique");
    style.isMonospace = fz_font_is_monospaced(context, font) || has("Courier") || has("Mono");
    return style;
}

struct WebLink {
    fz_rect area;
    std::string uri;
};

// The page's links to web addresses and their areas; links to places in the document are left
// out, as the page's text cannot point at them.
std::vector<WebLink> webLinks(fz_context* context, fz_page* page) {
    fz_link* first = nullptr;
    guarded(context, [&] { first = fz_load_links(context, page); });
    // Dropping the head releases the whole chain, so the loop below walks it without owning
    // anything; the addresses are copied out first.
    const std::unique_ptr<fz_link, DropWith<fz_drop_link>> owner(first, {context});
    std::vector<WebLink> links;
    for (fz_link* link = first; link; link = link->next) {
        if (!link->uri || fz_is_empty_rect(link->rect)) continue;
        int isExternal = 0;
        guarded(context, [&] { isExternal = fz_is_external_link(context, link->uri); });
        if (isExternal) links.push_back({link->rect, link->uri});
    }
    return links;
}

// The link whose area holds the middle of a character's box, or none.
const WebLink* linkAt(const std::vector<WebLink>& links, const fz_quad& quad) {
    // The mean of the four corners also holds for turned text: corners at x 10 and 20, y 30 and 42
    // give (15, 36).
    const fz_point middle{(quad.ul.x + quad.ur.x + quad.ll.x + quad.lr.x) / 4, (quad.ul.y + quad.ur.y + quad.ll.y + quad.lr.y) / 4};
    // Where areas overlap, the first link in the page's order wins.
    for (const WebLink& link : links)
        if (fz_is_point_inside_rect(middle, link.area)) return &link;
    return nullptr;
}

}  // namespace

PageTextReader::PageTextReader(const std::filesystem::path& file) : m_context(threadContext()) {
    const std::string name = file.string();
    pdf_document* opened = nullptr;
    try {
        guarded(m_context, [&] { opened = pdf_open_document(m_context, name.c_str()); });
    } catch (const PdfFailure& failure) {
        // A TooLarge failure keeps its kind for the caller; other failures to open become Damaged
        // with their message kept.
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
        // A constructor that throws gets no destructor call, so the document must be dropped here.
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
    fz_page* loaded = nullptr;
    guarded(m_context, [&] { loaded = fz_load_page(m_context, m_document, index); });
    // Each MuPDF object gets its owner right after it is made, so a failure in a later step still
    // releases it.
    const std::unique_ptr<fz_page, DropWith<fz_drop_page>> pageOwner(loaded, {m_context});
    fz_stext_page* page = nullptr;
    guarded(m_context, [&] { page = fz_new_stext_page_from_page(m_context, loaded, nullptr); });
    StextHandle owner(page, {m_context});
    // The link pointers below point into this vector and are compared by address, so it must not
    // change while lines are built.
    const std::vector<WebLink> links = webLinks(m_context, loaded);
    std::vector<TextLine> lines;
    for (fz_stext_block* block = page->first_block; block; block = block->next) {
        // The block's data is a union: `u.t` may be read for text blocks alone.
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            TextLine made;
            made.bounds = {line->bbox.x0, line->bbox.y0, line->bbox.x1 - line->bbox.x0, line->bbox.y1 - line->bbox.y0};
            FontStyle lastStyle;
            fz_font* lastFont = nullptr;
            const WebLink* lastLink = nullptr;
            for (fz_stext_char* character = line->first_char; character; character = character->next) {
                // NaN differs even from itself, so left as it is it would start a new span at
                // every character.
                const double size = std::isfinite(character->size) ? character->size : 0;
                const WebLink* link = linkAt(links, character->quad);
                // A cheap test first: the style is looked up again when the font pointer changes,
                // not for each character.
                if (made.spans.empty() || character->font != lastFont || made.spans.back().size != size || link != lastLink) {
                    const FontStyle style = character->font == lastFont ? lastStyle : styleOf(m_context, character->font);
                    lastFont = character->font;
                    lastStyle = style;
                    // A new font alone does not end a span: two fonts that are both bold at 12
                    // points under the same link share one, while a step from 12 to 14 points
                    // starts another.
                    if (made.spans.empty() || made.spans.back().size != size || link != lastLink ||
                        !(style == FontStyle{made.spans.back().isBold, made.spans.back().isItalic, made.spans.back().isMonospace}))
                        made.spans.push_back({{}, size, style.isBold, style.isItalic, style.isMonospace, link ? link->uri : std::string()});
                    lastLink = link;
                }
                appendUtf8(made.spans.back().text, character->c);
            }
            if (!made.spans.empty()) lines.push_back(std::move(made));
        }
    }
    return lines;
}

}  // namespace quarrix::pdf
