#include "platform/pdf/private/page_fonts.h"

#include <algorithm>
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

// The highest code a character map names; a map that leans on another one (usecmap) may name
// any code, so the whole range is searched then.
unsigned highestMappedCode(const pdf_cmap* map, unsigned ceiling) {
    if (map->usecmap) return ceiling;
    unsigned highest = 0;
    for (int i = 0; i < map->rlen; ++i) highest = std::max<unsigned>(highest, map->ranges[i].high);
    for (int i = 0; i < map->xlen; ++i) highest = std::max(highest, map->xranges[i].high);
    for (int i = 0; i < map->mlen; ++i) highest = std::max(highest, map->mranges[i].low);
    return std::min(highest, ceiling);
}

// Which glyph the font draws for each character, by its ToUnicode map (by CID, as MuPDF keeps
// it) or, without one, by the glyph names of its encoding. Characters mapped more than once
// keep their first glyph; ligatures (one glyph, several characters) are left out.
std::shared_ptr<const std::map<int, int>> glyphsByCharacter(fz_context* context, pdf_font_desc* description) {
    auto glyphs = std::make_shared<std::map<int, int>>();
    const bool isSimple = description->encoding && description->encoding->codespace_len > 0 &&
                          description->encoding->codespace[0].n == 1;
    const unsigned ceiling = isSimple ? 0xff : 0xffff;
    // A subset of a few hundred glyphs names only low codes: search up to the highest one named
    // rather than all 65,536 codes for every font of every page the editor reads.
    unsigned last = 0;
    if (description->to_unicode) {
        last = highestMappedCode(description->to_unicode, ceiling);
    } else if (description->cid_to_ucs_len > 0) {
        last = std::min(ceiling, static_cast<unsigned>(description->cid_to_ucs_len) - 1);
    } else {
        return nullptr;
    }
    for (unsigned cid = 0; cid <= last; ++cid) {
        int characters[8];
        int count = 0;
        if (description->to_unicode) {
            count = pdf_lookup_cmap_full(description->to_unicode, cid, characters);
        } else if (cid < description->cid_to_ucs_len) {
            characters[0] = description->cid_to_ucs[cid];
            count = 1;
        }
        if (count != 1 || characters[0] <= 0 || characters[0] == 0xfffd) continue;
        const int glyph = pdf_font_cid_to_gid(context, description, static_cast<int>(cid));
        if (glyph > 0) glyphs->emplace(characters[0], glyph);
    }
    if (glyphs->empty()) return nullptr;
    return glyphs;
}

bool nameHas(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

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
        fz_font* font = description->font;
        if (font && !found.count(font)) {
            FontFace face;
            face.name = plainName(font->name);
            if (description->is_embedded && font->buffer) {
                auto program =
                    std::make_shared<std::string>(reinterpret_cast<const char*>(font->buffer->data), font->buffer->len);
                if (isEmbeddable(*program)) {
                    face.program = std::move(program);
                    face.glyphsByCharacter = glyphsByCharacter(context, description);
                }
            }
            const bool isSansName = nameHas(face.name, "Sans") || nameHas(face.name, "Grotesk");
            face.isSerif = (description->flags & PDF_FD_SERIF) != 0 || fz_font_is_serif(context, font) ||
                           (!isSansName && (nameHas(face.name, "Times") || nameHas(face.name, "Roman") ||
                                            nameHas(face.name, "Serif")));
            face.isBold = (description->flags & PDF_FD_FORCE_BOLD) != 0 || fz_font_is_bold(context, font) ||
                          nameHas(face.name, "Bold");
            face.isItalic = (description->flags & PDF_FD_ITALIC) != 0 || fz_font_is_italic(context, font) ||
                            nameHas(face.name, "Italic") || nameHas(face.name, "Oblique");
            found.emplace(font, std::move(face));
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

std::map<const fz_font*, FontFace> pageFonts(fz_context* context, pdf_document* document, pdf_page* page) {
    std::map<const fz_font*, FontFace> found;
    std::set<pdf_obj*> seen;
    pdf_obj* resources = nullptr;
    guarded(context, [&] { resources = pdf_page_resources(context, page); });
    collect(context, document, resources, 0, seen, found);
    return found;
}

}  // namespace quarrix::pdf::detail
