#include "platform/pdf/pdf_font_face.h"

#include "platform/pdf/private/loaded_fonts.h"
#include "platform/pdf/private/shaping_fonts.h"

#include <fontconfig/fontconfig.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>

namespace quarrix::pdf {

namespace {

std::string_view programBytes(const FontFace& face) {
    return face.program ? std::string_view(*face.program) : std::string_view();
}

// The installed file of the font with this PostScript name, asked of fontconfig.
std::filesystem::path fileNamed(const std::string& postScriptName) {
    static std::mutex lock;
    static std::map<std::string, std::filesystem::path> found;
    const std::lock_guard guard(lock);
    if (const auto known = found.find(postScriptName); known != found.end()) return known->second;
    std::filesystem::path file;
    if (FcInit()) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(postScriptName.c_str()));
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
        FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
        for (int i = 0; fonts && i < fonts->nfont && file.empty(); ++i) {
            FcChar8* path = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &path) == FcResultMatch && path)
                file = reinterpret_cast<const char*>(path);
        }
        if (fonts) FcFontSetDestroy(fonts);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
    found.emplace(postScriptName, file);
    return file;
}

}  // namespace

namespace {

bool sameCharacters(const FontFace& one, const FontFace& other) {
    if (one.glyphsByCharacter == other.glyphsByCharacter) return true;
    if (!one.glyphsByCharacter || !other.glyphsByCharacter) return false;
    return *one.glyphsByCharacter == *other.glyphsByCharacter;
}

}  // namespace

bool FontFace::operator==(const FontFace& other) const {
    return name == other.name && file == other.file && programBytes(*this) == programBytes(other) &&
           sameCharacters(*this, other);
}

std::string FontFace::key() const {
    if (!program) return "file:" + file.string();
    std::string key = "program:" + name + ":" + std::to_string(program->size()) + ":" +
                      std::to_string(std::hash<std::string_view>{}(*program));
    if (glyphsByCharacter) {
        std::string pairs;
        for (const auto& [character, glyph] : *glyphsByCharacter)
            pairs += std::to_string(character) + "=" + std::to_string(glyph) + ",";
        key += ":map:" + std::to_string(std::hash<std::string>{}(pairs));
    }
    return key;
}

std::optional<FontFace> installedFace(const std::string& postScriptName) {
    if (postScriptName.empty()) return std::nullopt;
    std::filesystem::path file = fileNamed(postScriptName);
    if (file.empty()) return std::nullopt;
    FontFace face;
    face.name = postScriptName;
    face.file = std::move(file);
    return face;
}

const std::vector<FontFace>& standardFaces() {
    static const std::vector<FontFace> faces = [] {
        std::vector<FontFace> list;
        for (const char* name : {"LiberationSans", "DejaVuSans"})
            if (auto face = installedFace(name)) list.push_back(std::move(*face));
        return list;
    }();
    return faces;
}

bool isEmbeddable(const std::string& program) {
    if (program.size() < 12) return false;
    const std::string_view tag(program.data(), 4);
    return tag == std::string_view("\0\1\0\0", 4) || tag == "true" || tag == "OTTO";
}

FaceChain FaceChain::startingWith(const std::optional<FontFace>& face) {
    FaceChain chain;
    if (face) chain.faces.push_back(*face);
    for (const FontFace& standard : standardFaces())
        if (!face || !(standard == *face)) chain.faces.push_back(standard);
    if (chain.faces.empty()) {
        FontFace none;
        none.name = "Helvetica";
        chain.faces.push_back(std::move(none));
    }
    return chain;
}

bool FontFace::canBeEmbedded() const { return program ? isEmbeddable(*program) : !file.empty(); }

bool covers(const FontFace& face, const std::string& text) {
    fz_context* context = detail::threadContext();
    fz_font* font = detail::loadedFont(face);
    const char* at = text.c_str();
    while (*at) {
        int rune = 0;
        at += fz_chartorune(&rune, at);
        if (rune == '\n' || rune == '\r') continue;
        const int glyph = detail::glyphOf(face, rune);
        if (glyph == 0) return false;
        if (detail::joins(rune) &&
            !detail::hasJoiningForms(face, hb_unicode_script(hb_unicode_funcs_get_default(), static_cast<hb_codepoint_t>(rune))))
            return false;
        // A subset may keep its whole character map but empty the glyphs it dropped: a letter
        // must have an outline to count.
        if (rune > ' ' && rune != 0xA0) {
            fz_rect box = fz_empty_rect;
            detail::guarded(context, [&] { box = fz_bound_glyph(context, font, glyph, fz_identity); });
            if (fz_is_empty_rect(box)) return false;
        }
    }
    return true;
}

namespace {

// The family a PostScript name spells: "TimesNewRomanPS-BoldMT" → "Times New Roman".
std::string familyOfName(std::string name) {
    if (const auto dash = name.find('-'); dash != std::string::npos) name.erase(dash);
    for (const char* suffix : {"PSMT", "MT", "PS"})
        if (name.size() > std::strlen(suffix) + 2 && name.ends_with(suffix)) name.erase(name.size() - std::strlen(suffix));
    std::string family;
    for (size_t i = 0; i < name.size(); ++i) {
        const bool startsWord = i > 0 && std::isupper(static_cast<unsigned char>(name[i])) &&
                                std::islower(static_cast<unsigned char>(name[i - 1]));
        if (startsWord) family += ' ';
        family += name[i];
    }
    return family;
}

bool isEmbeddableFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::string head(12, '\0');
    return stream.read(head.data(), 12) && isEmbeddable(head);
}

// The first installed face fontconfig ranks for these families, weight and slant that the copy
// can embed (a whole TrueType or OpenType file). Called under the fontconfig lock.
std::optional<FontFace> bestInstalled(const std::vector<std::string>& families, const FontFace& style) {
    FcPattern* pattern = FcPatternCreate();
    for (const std::string& family : families)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, style.isBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, style.isItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    std::optional<FontFace> found;
    for (int i = 0; sorted && i < sorted->nfont && !found; ++i) {
        FcChar8* path = nullptr;
        FcChar8* postScriptName = nullptr;
        if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &path) != FcResultMatch || !path) continue;
        if (FcPatternGetString(sorted->fonts[i], FC_POSTSCRIPT_NAME, 0, &postScriptName) != FcResultMatch) continue;
        int index = 0;
        FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
        const std::filesystem::path file = reinterpret_cast<const char*>(path);
        if (index != 0 || !isEmbeddableFile(file)) continue;
        FontFace installed;
        installed.name = reinterpret_cast<const char*>(postScriptName);
        installed.file = file;
        found = std::move(installed);
    }
    if (sorted) FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    return found;
}

}  // namespace

std::optional<FontFace> closestInstalledFace(const FontFace& face) {
    if (!face.file.empty()) return face;
    if (auto same = installedFace(face.name)) return same;
    const std::string family = familyOfName(face.name);
    if (family.empty() || !FcInit()) return std::nullopt;
    static std::mutex lock;
    const std::lock_guard guard(lock);
    // When the family itself is not installed, the generic family of its kind stands in.
    const std::string generic = face.isSerif ? "serif" : "sans-serif";
    auto found = bestInstalled({family, generic}, face);
    // A sans that fontconfig knows nothing of gets its default sans, no closer to it than the
    // standard faces the text boxes use: those keep it then. A serif is better off with a serif.
    if (found && !face.isSerif && found == bestInstalled({generic}, face)) return std::nullopt;
    return found;
}

namespace detail {

namespace {

// The fonts one thread loaded, dropped with the thread. It takes the thread's context first, so
// that context outlives it.
class FontCache {
public:
    FontCache() : m_context(threadContext()) {}
    ~FontCache() {
        for (auto& [key, font] : m_fonts) fz_drop_font(m_context, font);
    }
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    fz_font* font(const FontFace& face) {
        const std::string key = face.key();
        if (const auto known = m_fonts.find(key); known != m_fonts.end()) return known->second;
        fz_font* font = nullptr;
        fz_context* context = m_context;
        const std::string name = face.name;
        const std::string file = face.file.string();
        const std::string* program = face.program.get();
        guarded(context, [&] {
            if (program) {
                fz_buffer* bytes = fz_new_buffer_from_copied_data(
                    context, reinterpret_cast<const unsigned char*>(program->data()), program->size());
                fz_try(context) { font = fz_new_font_from_buffer(context, name.c_str(), bytes, 0, 0); }
                fz_always(context) { fz_drop_buffer(context, bytes); }
                fz_catch(context) { fz_rethrow(context); }
            } else if (!file.empty()) {
                font = fz_new_font_from_file(context, name.c_str(), file.c_str(), 0, 0);
            } else {
                // No face installed at all: measure with the built-in Helvetica, which a copy
                // cannot embed, so saving reports the text as uncovered.
                font = fz_new_base14_font(context, "Helvetica");
            }
        });
        m_fonts.emplace(key, font);
        return font;
    }

private:
    fz_context* m_context;
    std::map<std::string, fz_font*> m_fonts;
};

}  // namespace

fz_font* loadedFont(const FontFace& face) {
    thread_local FontCache cache;
    return cache.font(face);
}

int glyphOf(fz_context* context, fz_font* font, int character) {
    int glyph = 0;
    guarded(context, [&] { glyph = fz_encode_character(context, font, character); });
    return glyph;
}

}  // namespace detail

}  // namespace quarrix::pdf
