/*
 * Turns the glyphs that text blocks use into embedded fonts, in three steps that must run in
 * order. FontCollection gathers glyphs per face as blocks are added, prepare() then builds one
 * subset program with its widths, metrics and Unicode map per face, and addFont() writes one such
 * result into a document. The number add() gives a face is its position in the list prepare()
 * returns. Glyph numbers serve as the character codes throughout, so widths, the Unicode map and
 * the text shown must all use the same ones. The preparing half reports failure by C++ exceptions,
 * while addFont() raises MuPDF errors and must be called where these are caught.
 */
#include "platform/pdf/private/font_embedding.h"

#include "platform/pdf/private/cff_subset.h"
#include "platform/pdf/private/loaded_fonts.h"
#include "platform/pdf/private/truetype_subset.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

namespace quarrix::pdf::detail {

namespace {

// Throws a C++ exception when the file cannot be opened, so it must stay outside fz_try blocks,
// whose cleanup an exception would skip.
std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw PdfFailure(PdfFailure::Kind::Failed, "cannot read the font " + file.string());
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Six capitals that differ between subsets of one face, as a subset's name needs.
std::string subsetTag(const std::string& name, const std::map<int, std::vector<int>>& characters) {
    // The map is sorted by glyph, so the same glyphs give the same seed whatever order they were
    // added in. The characters they stand for do not enter it.
    std::string seed = name;
    for (const auto& [glyph, stoodFor] : characters) seed += std::to_string(glyph) + ",";
    size_t hash = std::hash<std::string>{}(seed);
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        // Base 26 digits, lowest first: a hash of 27 gives B, B and then four A, so "BBAAAA+".
        tag += char('A' + hash % 26);
        hash /= 26;
    }
    return tag + "+";
}

// Keeps the low 16 bits only, so a character above U+FFFF has to be split by utf16() first.
std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xffff);
    return text;
}

// UTF-16BE of one character, in hex.
std::string utf16(int character) {
    // U+1F600 leaves 0xF600 after the subtraction; its upper ten bits are 0x3D and its lower ten
    // 0x200, which gives D83DDE00.
    if (character < 0x10000) return hex4(static_cast<unsigned>(character));
    const unsigned value = static_cast<unsigned>(character) - 0x10000;
    return hex4(0xD800 + (value >> 10)) + hex4(0xDC00 + (value & 0x3ff));
}

// Builds the map by which readers turn glyphs back into text for copying and searching. A glyph
// may stand for several characters: glyph 0x0123 drawn for "fi" becomes <0123> <00660069>.
std::string toUnicodeMap(const std::map<int, std::vector<int>>& characters) {
    std::string map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    auto entry = characters.begin();
    while (entry != characters.end()) {
        // A block states its number of entries before them and may hold at most 100, so entries
        // are collected first and counted. 250 mapped glyphs give blocks of 100, 100 and 50.
        std::string chunk;
        int count = 0;
        for (; entry != characters.end() && count < 100; ++entry) {
            if (entry->second.empty()) continue;  // a glyph that only helps draw another's character
            std::string text;
            for (const int character : entry->second) text += utf16(character);
            chunk += "<" + hex4(static_cast<unsigned>(entry->first)) + "> <" + text + ">\n";
            ++count;
        }
        // Reached when the glyphs left over all stand for nothing; an empty block would otherwise
        // be written.
        if (count == 0) break;
        map += std::to_string(count) + " beginbfchar\n" + chunk + "endbfchar\n";
    }
    return map + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// Returns a reference the caller must drop. The bytes are copied, so they need not outlive the
// call, and a null dictionary lets MuPDF make one.
pdf_obj* addStream(fz_context* context, pdf_document* document, const std::string& bytes, pdf_obj* dictionary) {
    fz_buffer* buffer =
        fz_new_buffer_from_copied_data(context, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    pdf_obj* stream = nullptr;
    fz_try(context) { stream = pdf_add_stream(context, document, buffer, dictionary, 0); }
    fz_always(context) { fz_drop_buffer(context, buffer); }
    fz_catch(context) { fz_rethrow(context); }
    return stream;
}

}  // namespace

// Returns one number per face of the block, in the block's order, so a run's face index can be
// looked up in it. Faces already known are reused: blocks with faces A, B and then B, C get 0, 1
// and then 1, 2.
std::vector<size_t> FontCollection::add(const TextBlock& block) {
    std::vector<size_t> numbers;
    for (const FontFace& face : block.faces) {
        size_t number = 0;
        while (number < m_faces.size() && !(m_faces[number].face == face)) ++number;
        if (number == m_faces.size()) m_faces.push_back({face, {}});
        numbers.push_back(number);
    }
    for (const auto& line : block.runs)
        for (const TextRun& run : line) {
            // This reference holds because no face is appended once the loop above has finished.
            Used& used = m_faces[numbers[run.face]];
            for (size_t i = 0; i < run.glyphs.size(); ++i) {
                // The run's texts win where they reach this glyph, even when empty; past their end
                // the single character is used, with 0 meaning none.
                std::vector<int> characters;
                if (i < run.texts.size()) characters = run.texts[i];
                else if (run.characters[i] != 0) characters = {run.characters[i]};
                // A glyph first met standing for nothing takes the characters it stands for later.
                auto [entry, isNew] = used.characters.emplace(run.glyphs[i], characters);
                // The first characters found stay: a glyph met for a space and later for a
                // no-break space still maps to the space.
                if (!isNew && entry->second.empty()) entry->second = std::move(characters);
            }
        }
    return numbers;
}

std::vector<PreparedFont> FontCollection::prepare() const {
    std::vector<PreparedFont> prepared;
    fz_context* context = threadContext();
    for (const Used& used : m_faces) {
        PreparedFont font;
        const std::string program = used.face.program ? *used.face.program : fileBytes(used.face.file);
        std::set<int> glyphs;
        for (const auto& [glyph, character] : used.characters) glyphs.insert(glyph);
        // "OTTO" opens an OpenType file with CFF outlines; anything else is handled as TrueType.
        font.isTrueType = program.compare(0, 4, "OTTO") != 0;
        font.program = font.isTrueType ? subsetTrueType(program, glyphs) : subsetOpenTypeCff(program, glyphs);
        // The name must be chosen before the next line fills in the whole program. An empty result
        // means no subset was made, and a tag on the name would then wrongly announce one.
        font.baseFont = font.program.empty() ? used.face.name : subsetTag(used.face.name, used.characters) + used.face.name;
        if (font.program.empty()) font.program = program;
        fz_font* loaded = loadedFont(used.face);
        for (int glyph : glyphs) font.widths.emplace_back(glyph, glyphWidth(used.face, glyph));
        font.toUnicode = toUnicodeMap(used.characters);
        const fz_rect box = loaded->bbox;
        // MuPDF measures in fractions of the em, a PDF font descriptor in thousandths: an ascender
        // of 0.905 becomes 905.
        font.bbox = {box.x0 * 1000, box.y0 * 1000, box.x1 * 1000, box.y1 * 1000};
        guarded(context, [&] {
            font.ascent = static_cast<int>(std::lround(fz_font_ascender(context, loaded) * 1000));
            font.descent = static_cast<int>(std::lround(fz_font_descender(context, loaded) * 1000));
        });
        prepared.push_back(std::move(font));
    }
    return prepared;
}

// Gives the horizontal advance in thousandths of the em: 1139 units of 2048 are 0.556152...,
// returned as 556.152.
double glyphWidth(const FontFace& face, int glyph) {
    fz_context* context = threadContext();
    fz_font* loaded = loadedFont(face);
    float advance = 0;
    guarded(context, [&] { advance = fz_advance_glyph(context, loaded, glyph, 0); });
    // Kept to a thousandth of a unit, not rounded to whole units: text placed by shaping is
    // shown from these widths, and rounding would add up along a line.
    return std::round(static_cast<double>(advance) * 1000 * 1000) / 1000;
}

pdf_obj* addFont(fz_context* context, pdf_document* document, const PreparedFont& font) {
    pdf_obj* type0 = nullptr;
    pdf_obj* descendant = nullptr;
    pdf_obj* descriptor = nullptr;
    pdf_obj* fileDictionary = nullptr;
    pdf_obj* file = nullptr;
    pdf_obj* unicode = nullptr;
    // These are assigned inside fz_try and read after a possible long jump; without fz_var their
    // values could be lost and the references leaked. Starting at null lets the cleanup drop
    // whatever was not reached.
    fz_var(type0);
    fz_var(descendant);
    fz_var(descriptor);
    fz_var(fileDictionary);
    fz_var(file);
    fz_var(unicode);
    fz_try(context) {
        fileDictionary = pdf_new_dict(context, document, 2);
        // The outline format decides four entries that must agree: this one, the descriptor's file
        // key, the descendant's subtype and the glyph map. FontFile2 needs the unpacked length,
        // FontFile3 a subtype naming its format.
        if (font.isTrueType) {
            pdf_dict_put_int(context, fileDictionary, PDF_NAME(Length1), static_cast<int64_t>(font.program.size()));
        } else {
            pdf_dict_put_name(context, fileDictionary, PDF_NAME(Subtype), "OpenType");
        }
        file = addStream(context, document, font.program, fileDictionary);

        descriptor = pdf_add_new_dict(context, document, 10);
        pdf_dict_put(context, descriptor, PDF_NAME(Type), PDF_NAME(FontDescriptor));
        pdf_dict_put_name(context, descriptor, PDF_NAME(FontName), font.baseFont.c_str());
        pdf_dict_put_int(context, descriptor, PDF_NAME(Flags), 4);  // symbolic: glyphs outside the standard set
        pdf_dict_put_rect(context, descriptor, PDF_NAME(FontBBox), font.bbox);
        pdf_dict_put_int(context, descriptor, PDF_NAME(ItalicAngle), 0);
        pdf_dict_put_int(context, descriptor, PDF_NAME(Ascent), font.ascent);
        pdf_dict_put_int(context, descriptor, PDF_NAME(Descent), font.descent);
        pdf_dict_put_int(context, descriptor, PDF_NAME(CapHeight), font.ascent);
        pdf_dict_put_int(context, descriptor, PDF_NAME(StemV), 80);
        pdf_dict_put(context, descriptor, font.isTrueType ? PDF_NAME(FontFile2) : PDF_NAME(FontFile3), file);

        descendant = pdf_add_new_dict(context, document, 8);
        pdf_dict_put(context, descendant, PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put(context, descendant, PDF_NAME(Subtype), font.isTrueType ? PDF_NAME(CIDFontType2) : PDF_NAME(CIDFontType0));
        pdf_dict_put_name(context, descendant, PDF_NAME(BaseFont), font.baseFont.c_str());
        // Owned by the descendant, as are the width arrays below, so they are not dropped here.
        pdf_obj* system = pdf_dict_put_dict(context, descendant, PDF_NAME(CIDSystemInfo), 3);
        pdf_dict_put_string(context, system, PDF_NAME(Registry), "Adobe", 5);
        pdf_dict_put_string(context, system, PDF_NAME(Ordering), "Identity", 8);
        pdf_dict_put_int(context, system, PDF_NAME(Supplement), 0);
        pdf_dict_put(context, descendant, PDF_NAME(FontDescriptor), descriptor);
        // A glyph missing from the widths would advance by nothing instead of the format's default
        // of 1000.
        pdf_dict_put_int(context, descendant, PDF_NAME(DW), 0);
        // Written as glyph and one-element array in turn, such as 36 [556.152] 40 [610], which
        // lets glyph numbers have gaps.
        pdf_obj* widths = pdf_dict_put_array(context, descendant, PDF_NAME(W), font.widths.size() * 2);
        for (const auto& [glyph, width] : font.widths) {
            pdf_array_push_int(context, widths, glyph);
            pdf_obj* one = pdf_array_push_array(context, widths, 1);
            pdf_array_push_real(context, one, width);
        }
        // Codes reach the TrueType outlines unchanged, so the program must keep the face's glyph
        // numbers.
        if (font.isTrueType) pdf_dict_put(context, descendant, PDF_NAME(CIDToGIDMap), PDF_NAME(Identity));

        unicode = addStream(context, document, font.toUnicode, nullptr);
        type0 = pdf_add_new_dict(context, document, 6);
        pdf_dict_put(context, type0, PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put(context, type0, PDF_NAME(Subtype), PDF_NAME(Type0));
        pdf_dict_put_name(context, type0, PDF_NAME(BaseFont), font.baseFont.c_str());
        // Two-byte codes are taken directly as glyph identifiers, matching the four-digit codes of
        // the Unicode map.
        pdf_dict_put(context, type0, PDF_NAME(Encoding), PDF_NAME(Identity_H));
        pdf_obj* descendants = pdf_dict_put_array(context, type0, PDF_NAME(DescendantFonts), 1);
        pdf_array_push(context, descendants, descendant);
        pdf_dict_put(context, type0, PDF_NAME(ToUnicode), unicode);
    }
    fz_always(context) {
        // The document's objects hold their own references by now, so ours go on success and
        // failure alike.
        pdf_drop_obj(context, unicode);
        pdf_drop_obj(context, descendant);
        pdf_drop_obj(context, descriptor);
        pdf_drop_obj(context, file);
        pdf_drop_obj(context, fileDictionary);
    }
    fz_catch(context) {
        // Dropped only on failure; on success this reference passes to the caller.
        pdf_drop_obj(context, type0);
        fz_rethrow(context);
    }
    return type0;
}

}  // namespace quarrix::pdf::detail
