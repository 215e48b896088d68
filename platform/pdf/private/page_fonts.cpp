#include "platform/pdf/private/page_fonts.h"

#include <set>
#include <vector>

namespace quarrix::pdf::detail {

namespace {

// Forms inside forms are followed this deep; deeper nesting is rare and may be a loop.
constexpr int deepestForm = 6;

// The PostScript name without a subset's "ABCDEF+" tag.
std::string plainName(const char* name) {
    std::string text = name ? name : "";
    if (text.size() > 7 && text[6] == '+') text.erase(0, 7);
    return text;
}

void collect(fz_context* context, pdf_document* document, pdf_obj* resources, int depth, std::set<pdf_obj*>& seen,
             std::map<const fz_font*, FontFace>& found) {
    if (!resources || depth > deepestForm || !seen.insert(resources).second) return;
    pdf_obj* fonts = nullptr;
    pdf_obj* forms = nullptr;
    int fontCount = 0;
    int formCount = 0;
    guarded(context, [&] {
        fonts = pdf_dict_get(context, resources, PDF_NAME(Font));
        forms = pdf_dict_get(context, resources, PDF_NAME(XObject));
        fontCount = pdf_dict_len(context, fonts);
        formCount = pdf_dict_len(context, forms);
    });
    for (int i = 0; i < fontCount; ++i) {
        pdf_font_desc* description = nullptr;
        try {
            guarded(context, [&] {
                description = pdf_load_font(context, document, resources, pdf_dict_get_val(context, fonts, i));
            });
        } catch (const PdfFailure&) {
            continue;  // the page draws without it too
        }
        const fz_font* font = description->font;
        if (description->is_embedded && font && font->buffer && !found.count(font)) {
            auto program = std::make_shared<std::string>(reinterpret_cast<const char*>(font->buffer->data), font->buffer->len);
            if (isEmbeddable(*program)) found.emplace(font, FontFace{plainName(font->name), {}, std::move(program)});
        }
        pdf_drop_font(context, description);
    }
    for (int i = 0; i < formCount; ++i) {
        pdf_obj* inner = nullptr;
        guarded(context, [&] {
            pdf_obj* form = pdf_dict_get_val(context, forms, i);
            if (pdf_name_eq(context, pdf_dict_get(context, form, PDF_NAME(Subtype)), PDF_NAME(Form)))
                inner = pdf_dict_get(context, form, PDF_NAME(Resources));
        });
        collect(context, document, inner, depth + 1, seen, found);
    }
}

}  // namespace

std::map<const fz_font*, FontFace> embeddedFonts(fz_context* context, pdf_document* document, pdf_page* page) {
    std::map<const fz_font*, FontFace> found;
    std::set<pdf_obj*> seen;
    pdf_obj* resources = nullptr;
    guarded(context, [&] { resources = pdf_page_resources(context, page); });
    collect(context, document, resources, 0, seen, found);
    return found;
}

}  // namespace quarrix::pdf::detail
