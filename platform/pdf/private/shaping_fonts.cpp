/*
 * Loads a font face into HarfBuzz once per key and answers questions about its glyphs and joining
 * features from the loaded font. A loaded face is a pair of fonts: the parent reads the program as
 * it is, and a sub-font on top replaces the character lookup with one that tries the ToUnicode map
 * first. Callers get the sub-font, so shaping and single lookups agree on a character's glyph. The
 * cache is shared between threads under a lock and drops no entry while the program runs, so a
 * returned pointer stays good.
 */
#include "platform/pdf/private/shaping_fonts.h"

#include "platform/pdf/private/sfnt.h"

#include <unicode/uchar.h>

#include <map>
#include <memory>
#include <mutex>

namespace quarrix::pdf::detail {

namespace {

template <auto Free>
struct FreeWith {
    void operator()(auto* handle) const { Free(handle); }
};
using BlobHandle = std::unique_ptr<hb_blob_t, FreeWith<hb_blob_destroy>>;
using FaceHandle = std::unique_ptr<hb_face_t, FreeWith<hb_face_destroy>>;
using FontHandle = std::unique_ptr<hb_font_t, FreeWith<hb_font_destroy>>;
using FontFunctionsHandle = std::unique_ptr<hb_font_funcs_t, FreeWith<hb_font_funcs_destroy>>;

// Whether the program's own character map is keyed by Unicode: the subsets other programs embed
// often key theirs by their own one-byte codes, which say nothing about the characters.
bool hasUnicodeCharacterMap(std::string_view program) {
    const auto tables = sfntTables(program);
    const auto cmap = tables.find("cmap");
    if (cmap == tables.end()) return false;
    const std::string_view map = cmap->second;
    const std::uint32_t count = read16(map, 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The map starts with 4 bytes of header, then 8-byte records of platform, encoding and
        // offset: record 1 has its platform at 12 and its encoding at 14.
        const std::uint32_t platform = read16(map, 4 + 8 * i);
        const std::uint32_t encoding = read16(map, 6 + 8 * i);
        // Platform 0 is Unicode; on platform 3, Windows, encoding 1 is the basic plane and 10 the
        // full range. A symbol map (3, 0) does not count.
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) return true;
    }
    return false;
}

// What the character lookup of one face answers from: the ToUnicode map turned round, then the
// program's own map where that speaks Unicode.
struct CharacterLookup {
    std::shared_ptr<const std::map<int, int>> glyphsByCharacter;
    bool asksOwnMap = true;
};

hb_bool_t nominalGlyph(hb_font_t* font, void* data, hb_codepoint_t character, hb_codepoint_t* glyph, void*) {
    const auto* lookup = static_cast<const CharacterLookup*>(data);
    if (lookup->glyphsByCharacter) {
        const auto found = lookup->glyphsByCharacter->find(static_cast<int>(character));
        if (found != lookup->glyphsByCharacter->end() && found->second > 0) {
            *glyph = static_cast<hb_codepoint_t>(found->second);
            return true;
        }
    }
    // The question goes to the parent, since asking the sub-font would call this function again
    // without end.
    return lookup->asksOwnMap && hb_font_get_nominal_glyph(hb_font_get_parent(font), character, glyph);
}

hb_font_funcs_t* lookupFunctions() {
    static const FontFunctionsHandle functions = [] {
        hb_font_funcs_t* made = hb_font_funcs_create();
        hb_font_funcs_set_nominal_glyph_func(made, nominalGlyph, nullptr, nullptr);
        hb_font_funcs_make_immutable(made);
        return FontFunctionsHandle(made);
    }();
    return functions.get();
}

// One face loaded for shaping. The program bytes stay alive with the face that holds them.
struct Loaded {
    // Members are destroyed from last to first, so the fonts go before the lookup and the program
    // bytes they point to.
    FontFace face;
    // Held by pointer because the font keeps its address, which must not change when the struct is
    // moved into the cache.
    std::unique_ptr<CharacterLookup> lookup;
    FontHandle parent;
    FontHandle font;
};

Loaded load(const FontFace& face) {
    Loaded loaded{face, std::make_unique<CharacterLookup>(), nullptr, nullptr};
    BlobHandle blob;
    if (face.program) {
        blob.reset(hb_blob_create(face.program->data(), static_cast<unsigned>(face.program->size()),
                                  HB_MEMORY_MODE_READONLY, nullptr, nullptr));
        loaded.lookup->asksOwnMap = hasUnicodeCharacterMap(*face.program);
    } else if (!face.file.empty()) {
        blob.reset(hb_blob_create_from_file(face.file.c_str()));
    } else {
        return loaded;
    }
    // A program holds its one face; a file may be a collection.
    const FaceHandle hbFace(hb_face_create(blob.get(), face.program ? 0 : static_cast<unsigned>(face.index)));
    // HarfBuzz answers data it cannot read with an empty face rather than null, so no glyphs means
    // failure and `font` stays null.
    if (hb_face_get_glyph_count(hbFace.get()) == 0) return loaded;
    loaded.parent.reset(hb_font_create(hbFace.get()));
    const int unitsPerEm = static_cast<int>(hb_face_get_upem(hbFace.get()));
    // A scale equal to the units per em makes positions come out in the font's own units.
    hb_font_set_scale(loaded.parent.get(), unitsPerEm, unitsPerEm);
    loaded.lookup->glyphsByCharacter = face.glyphsByCharacter;
    loaded.font.reset(hb_font_create_sub_font(loaded.parent.get()));
    hb_font_set_funcs(loaded.font.get(), lookupFunctions(), loaded.lookup.get(), nullptr);
    hb_font_make_immutable(loaded.font.get());
    return loaded;
}

}  // namespace

hb_font_t* shapingFont(const FontFace& face) {
    static std::mutex lock;
    static std::map<std::string, Loaded> fonts;
    const std::lock_guard guard(lock);
    const std::string key = face.key();
    auto known = fonts.find(key);
    // A face that failed to load is kept too, with its null font, so it is not tried again under
    // the same key.
    if (known == fonts.end()) known = fonts.emplace(key, load(face)).first;
    return known->second.font.get();
}

// Glyph 0 is the missing glyph, so it also serves as the answer for a face without a font.
int glyphOf(const FontFace& face, int character) {
    hb_font_t* font = shapingFont(face);
    hb_codepoint_t glyph = 0;
    if (!font || !hb_font_get_nominal_glyph(font, static_cast<hb_codepoint_t>(character), &glyph)) return 0;
    return static_cast<int>(glyph);
}

bool hasJoiningForms(const FontFace& face, hb_script_t script) {
    hb_font_t* font = shapingFont(face);
    if (!font) return false;
    hb_face_t* hbFace = hb_font_get_face(font);
    hb_tag_t scriptTags[HB_OT_MAX_TAGS_PER_SCRIPT];
    unsigned scriptCount = HB_OT_MAX_TAGS_PER_SCRIPT;
    hb_ot_tags_from_script_and_language(script, HB_LANGUAGE_INVALID, &scriptCount, scriptTags, nullptr, nullptr);
    for (unsigned i = 0; i < scriptCount; ++i) {
        unsigned scriptIndex = 0;
        if (!hb_ot_layout_table_find_script(hbFace, HB_OT_TAG_GSUB, scriptTags[i], &scriptIndex)) continue;
        hb_tag_t features[64];
        unsigned offset = 0;
        while (true) {
            unsigned count = 64;
            hb_ot_layout_language_get_feature_tags(hbFace, HB_OT_TAG_GSUB, scriptIndex,
                                                   HB_OT_LAYOUT_DEFAULT_LANGUAGE_INDEX, offset, &count, features);
            for (unsigned j = 0; j < count; ++j)
                if (features[j] == HB_TAG('i', 'n', 'i', 't') || features[j] == HB_TAG('m', 'e', 'd', 'i') ||
                    features[j] == HB_TAG('f', 'i', 'n', 'a'))
                    return true;
            // 70 features come as 64 and then 6; exactly 64 take one more round, which returns
            // none.
            if (count < 64) break;
            offset += count;
        }
    }
    return false;
}

// Join-causing characters, such as the tatweel and the zero width joiner, give false here, as do
// transparent marks.
bool joins(int character) {
    switch (u_getIntPropertyValue(character, UCHAR_JOINING_TYPE)) {
    case U_JT_DUAL_JOINING:
    case U_JT_LEFT_JOINING:
    case U_JT_RIGHT_JOINING: return true;
    default: return false;
    }
}

}  // namespace quarrix::pdf::detail
