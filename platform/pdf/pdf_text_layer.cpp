#include "platform/pdf/pdf_text_layer.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/pdf/private/mupdf.h"

namespace quarrix::pdf {

using namespace detail;

namespace {

// Every 16-bit code is its own Unicode value: the words are written as UTF-16 code units.
constexpr const char* identityToUnicode =
    "/CIDInit /ProcSet findresource begin\n"
    "12 dict begin\n"
    "begincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
    "/CMapName /Adobe-Identity-UCS def\n"
    "/CMapType 2 def\n"
    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
    "1 beginbfrange\n<0000> <FFFF> <0000>\nendbfrange\n"
    "endcmap\n"
    "CMapName currentdict /CMap defineresource pop\n"
    "end\nend\n";

// The resource name of the font on every page we add words to.
constexpr const char* fontResourceName = "QuarrixText";

// The advance of every glyph, in thousandths of the font size.
constexpr double glyphAdvance = 500;

void appendNumber(std::string& out, double value) {
    char buffer[32];
    if (std::abs(value) < 0.0005) value = 0;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // "12.500" → "12.5", "3.000" → "3": shorter streams, same numbers.
    if (text.find('.') != std::string_view::npos) {
        while (text.back() == '0') text.remove_suffix(1);
        if (text.back() == '.') text.remove_suffix(1);
    }
    out += text;
    out += ' ';
}

// UTF-8 to UTF-16 code units; malformed bytes become U+FFFD.
std::u16string utf16(std::string_view text) {
    std::u16string units;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i++]);
        int length = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        char32_t code = length < 0 ? 0xFFFD : lead & (0x7F >> length);
        for (int k = 0; k < length; ++k) {
            if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                code = 0xFFFD;
                break;
            }
            code = (code << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
        }
        if (code > 0x10FFFF) code = 0xFFFD;
        if (code >= 0x10000) {
            code -= 0x10000;
            units += static_cast<char16_t>(0xD800 + (code >> 10));
            units += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            units += static_cast<char16_t>(code);
        }
    }
    return units;
}

void appendHex(std::string& out, const std::u16string& units) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += '<';
    for (char16_t unit : units)
        for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 0xF];
    out += "> ";
}

// The content that draws the words, in the page's own user space. `toPage` maps the shown
// page's points (origin top left) to user space.
std::string textContent(const std::vector<InvisibleWord>& words, fz_matrix toPage) {
    std::string out = "\nQ\nBT\n3 Tr\n";
    for (const auto& word : words) {
        const std::u16string units = utf16(word.text);
        if (units.empty() || word.size <= 0) continue;
        const fz_point start = fz_transform_point(fz_make_point(static_cast<float>(word.startX),
                                                                static_cast<float>(word.startY)), toPage);
        const fz_point end = fz_transform_point(fz_make_point(static_cast<float>(word.endX),
                                                              static_cast<float>(word.endY)), toPage);
        double alongX = end.x - start.x, alongY = end.y - start.y;
        const double length = std::hypot(alongX, alongY);
        if (length < 0.01) continue;
        alongX /= length;
        alongY /= length;
        // "Up" on the shown page is perpendicular to the baseline; mapped into user space it
        // carries the page's rotation and the flip between the two y axes.
        const double shownX = word.endX - word.startX, shownY = word.endY - word.startY;
        const double shownLength = std::hypot(shownX, shownY);
        const fz_point up = fz_transform_vector(
            fz_make_point(static_cast<float>(shownY / shownLength), static_cast<float>(-shownX / shownLength)),
            toPage);
        const double upLength = std::hypot(up.x, up.y);
        // Stretch the blank glyphs so that the word covers exactly its place on the page.
        const double scale = 100 * length / (static_cast<double>(units.size()) * word.size * glyphAdvance / 1000);

        out += '/';
        out += fontResourceName;
        out += ' ';
        appendNumber(out, word.size);
        out += "Tf ";
        appendNumber(out, scale);
        out += "Tz ";
        for (double value : {alongX, alongY, up.x / upLength, up.y / upLength, double(start.x), double(start.y)})
            appendNumber(out, value);
        out += "Tm ";
        appendHex(out, word.isLineEnd ? units : units + u" ");
        out += "Tj\n";
    }
    out += "ET\n";
    return out;
}

}  // namespace

TextLayerWriter::TextLayerWriter(Document& document, std::string fontFile)
    : m_document(document), m_fontFile(std::move(fontFile)) {}

TextLayerWriter::~TextLayerWriter() {
    if (m_font) pdf_drop_obj(m_document.m_context, m_font);
}

pdf_obj* TextLayerWriter::font() {
    if (m_font) return m_font;
    fz_context* context = m_document.m_context;
    pdf_document* document = m_document.m_document;
    // Each CID shows glyph 1 of the embedded font, the blank one.
    std::string glyphMap(65536 * 2, '\0');
    for (std::size_t i = 1; i < glyphMap.size(); i += 2) glyphMap[i] = 1;
    const std::string& fontFile = m_fontFile;
    pdf_obj* made = nullptr;
    guarded(context, [&] {
        pdf_obj* type0 = pdf_new_dict(context, document, 6);
        pdf_obj* cidFont = pdf_new_dict(context, document, 9);
        pdf_obj* descriptor = pdf_new_dict(context, document, 11);
        fz_buffer* buffer = nullptr;
        fz_var(buffer);
        fz_try(context) {
            pdf_dict_put(context, type0, PDF_NAME(Type), PDF_NAME(Font));
            pdf_dict_put(context, type0, PDF_NAME(Subtype), PDF_NAME(Type0));
            pdf_dict_put_name(context, type0, PDF_NAME(BaseFont), "GlyphLessFont");
            pdf_dict_put(context, type0, PDF_NAME(Encoding), PDF_NAME(Identity_H));

            buffer = fz_new_buffer_from_copied_data(context, reinterpret_cast<const unsigned char*>(identityToUnicode),
                                                    std::strlen(identityToUnicode));
            pdf_dict_put_drop(context, type0, PDF_NAME(ToUnicode), pdf_add_stream(context, document, buffer, nullptr, 0));
            fz_drop_buffer(context, buffer);
            buffer = nullptr;

            pdf_dict_put(context, cidFont, PDF_NAME(Type), PDF_NAME(Font));
            pdf_dict_put(context, cidFont, PDF_NAME(Subtype), PDF_NAME(CIDFontType2));
            pdf_dict_put_name(context, cidFont, PDF_NAME(BaseFont), "GlyphLessFont");
            pdf_obj* system = pdf_dict_put_dict(context, cidFont, PDF_NAME(CIDSystemInfo), 3);
            pdf_dict_put_string(context, system, PDF_NAME(Registry), "Adobe", 5);
            pdf_dict_put_string(context, system, PDF_NAME(Ordering), "Identity", 8);
            pdf_dict_put_int(context, system, PDF_NAME(Supplement), 0);
            pdf_dict_put_int(context, cidFont, PDF_NAME(DW), static_cast<int64_t>(glyphAdvance));

            size_t packedLength = 0;
            unsigned char* packed = fz_new_deflated_data(context, &packedLength,
                                                         reinterpret_cast<const unsigned char*>(glyphMap.data()),
                                                         glyphMap.size(), FZ_DEFLATE_BEST);
            buffer = fz_new_buffer_from_data(context, packed, packedLength);
            pdf_obj* mapInfo = pdf_new_dict(context, document, 1);
            pdf_dict_put(context, mapInfo, PDF_NAME(Filter), PDF_NAME(FlateDecode));
            pdf_obj* map = pdf_add_stream(context, document, buffer, mapInfo, 1);
            pdf_drop_obj(context, mapInfo);
            pdf_dict_put_drop(context, cidFont, PDF_NAME(CIDToGIDMap), map);
            fz_drop_buffer(context, buffer);
            buffer = nullptr;

            pdf_dict_put(context, descriptor, PDF_NAME(Type), PDF_NAME(FontDescriptor));
            pdf_dict_put_name(context, descriptor, PDF_NAME(FontName), "GlyphLessFont");
            pdf_dict_put_int(context, descriptor, PDF_NAME(Flags), 5);
            pdf_dict_put_rect(context, descriptor, PDF_NAME(FontBBox), fz_make_rect(0, 0, 500, 1000));
            pdf_dict_put_int(context, descriptor, PDF_NAME(ItalicAngle), 0);
            pdf_dict_put_int(context, descriptor, PDF_NAME(Ascent), 1000);
            pdf_dict_put_int(context, descriptor, PDF_NAME(Descent), -1);
            pdf_dict_put_int(context, descriptor, PDF_NAME(CapHeight), 1000);
            pdf_dict_put_int(context, descriptor, PDF_NAME(StemV), 80);
            if (!fontFile.empty()) {
                buffer = fz_new_buffer_from_copied_data(context, reinterpret_cast<const unsigned char*>(fontFile.data()),
                                                        fontFile.size());
                pdf_dict_put_drop(context, descriptor, PDF_NAME(FontFile2),
                                  pdf_add_stream(context, document, buffer, nullptr, 0));
                fz_drop_buffer(context, buffer);
                buffer = nullptr;
            }
            pdf_dict_put_drop(context, cidFont, PDF_NAME(FontDescriptor), pdf_add_object(context, document, descriptor));

            pdf_obj* descendants = pdf_dict_put_array(context, type0, PDF_NAME(DescendantFonts), 1);
            pdf_array_push_drop(context, descendants, pdf_add_object(context, document, cidFont));
            made = pdf_add_object(context, document, type0);
        }
        fz_always(context) {
            fz_drop_buffer(context, buffer);
            pdf_drop_obj(context, descriptor);
            pdf_drop_obj(context, cidFont);
            pdf_drop_obj(context, type0);
        }
        fz_catch(context) { fz_rethrow(context); }
    });
    m_font = made;
    return m_font;
}

void TextLayerWriter::addWords(int index, const std::vector<InvisibleWord>& words) {
    if (words.empty()) return;
    fz_context* context = m_document.m_context;
    pdf_document* document = m_document.m_document;

    fz_matrix toPage = fz_identity;
    guarded(context, [&] {
        pdf_obj* page = pdf_lookup_page_obj(context, document, index);
        fz_rect box;
        fz_matrix transform;
        pdf_page_obj_transform(context, page, &box, &transform);
        // Shown points count from the top left of the transformed box.
        const fz_rect shown = fz_transform_rect(box, transform);
        toPage = fz_invert_matrix(fz_concat(transform, fz_translate(-shown.x0, -shown.y0)));
    });
    const std::string content = textContent(words, toPage);
    pdf_obj* fontObject = font();

    guarded(context, [&] {
        pdf_obj* page = pdf_lookup_page_obj(context, document, index);
        pdf_obj* resources = pdf_dict_get(context, page, PDF_NAME(Resources));
        if (!pdf_is_dict(context, resources)) {
            // Resources inherited from the page tree are copied onto this page, so the font is
            // added for this page only.
            pdf_obj* inherited = pdf_dict_get_inheritable(context, page, PDF_NAME(Resources));
            resources = pdf_is_dict(context, inherited) ? pdf_copy_dict(context, inherited)
                                                        : pdf_new_dict(context, document, 1);
            pdf_dict_put_drop(context, page, PDF_NAME(Resources), resources);
        }
        pdf_obj* fonts = pdf_dict_get(context, resources, PDF_NAME(Font));
        if (!pdf_is_dict(context, fonts)) fonts = pdf_dict_put_dict(context, resources, PDF_NAME(Font), 1);
        pdf_dict_puts(context, fonts, fontResourceName, fontObject);

        pdf_obj* contents = pdf_new_array(context, document, 3);
        fz_buffer* buffer = nullptr;
        fz_var(buffer);
        fz_try(context) {
            buffer = fz_new_buffer_from_copied_data(context, reinterpret_cast<const unsigned char*>("q\n"), 2);
            pdf_array_push_drop(context, contents, pdf_add_stream(context, document, buffer, nullptr, 0));
            fz_drop_buffer(context, buffer);
            buffer = nullptr;
            pdf_obj* old = pdf_dict_get(context, page, PDF_NAME(Contents));
            if (pdf_is_array(context, old)) {
                const int count = pdf_array_len(context, old);
                for (int i = 0; i < count; ++i) pdf_array_push(context, contents, pdf_array_get(context, old, i));
            } else if (old) {
                pdf_array_push(context, contents, old);
            }
            buffer = fz_new_buffer_from_copied_data(context, reinterpret_cast<const unsigned char*>(content.data()),
                                                    content.size());
            pdf_array_push_drop(context, contents, pdf_add_stream(context, document, buffer, nullptr, 0));
            pdf_dict_put(context, page, PDF_NAME(Contents), contents);
        }
        fz_always(context) {
            fz_drop_buffer(context, buffer);
            pdf_drop_obj(context, contents);
        }
        fz_catch(context) { fz_rethrow(context); }
    });
}

}  // namespace quarrix::pdf
