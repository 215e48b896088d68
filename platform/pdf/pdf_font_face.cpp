#include "platform/pdf/pdf_font_face.h"

#include "platform/pdf/private/installed_faces.h"
#include "platform/pdf/private/loaded_fonts.h"
#include "platform/pdf/private/shaping_fonts.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string_view>

namespace quarrix::pdf {

namespace {

std::string_view programBytes(const FontFace& face) {
    return face.program ? std::string_view(*face.program) : std::string_view();
}

bool sameCharacters(const FontFace& one, const FontFace& other) {
    if (one.glyphsByCharacter == other.glyphsByCharacter) return true;
    if (!one.glyphsByCharacter || !other.glyphsByCharacter) return false;
    return *one.glyphsByCharacter == *other.glyphsByCharacter;
}

}  // namespace

bool FontFace::operator==(const FontFace& other) const {
    if (name != other.name || file != other.file || index != other.index) return false;
    // An installed face is known by its file (a collection's face carries its program too).
    if (!file.empty()) return true;
    return programBytes(*this) == programBytes(other) && sameCharacters(*this, other);
}

std::string FontFace::key() const {
    // Hashing a program the size of a CJK face on every lookup would cost more than the lookup.
    if (!file.empty()) return "file:" + file.string() + (index ? "#" + std::to_string(index) : std::string());
    if (!program) return "file:";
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
    return detail::installedFaceNamed(postScriptName);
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

FaceChain FaceChain::forText(const std::optional<FontFace>& face, const std::string& text) {
    FaceChain chain = startingWith(face);
    std::vector<int> uncovered;
    std::set<int> seen;
    for (const char* at = text.c_str(); *at;) {
        int rune = 0;
        at += fz_chartorune(&rune, at);
        if (rune < ' ' || !seen.insert(rune).second) continue;
        const bool isCovered = std::any_of(chain.faces.begin(), chain.faces.end(),
                                           [&](const FontFace& one) { return detail::glyphOf(one, rune) != 0; });
        if (!isCovered) uncovered.push_back(rune);
    }
    if (uncovered.empty()) return chain;
    for (const auto& covering : detail::facesCovering(uncovered))
        if (covering && std::find(chain.faces.begin(), chain.faces.end(), *covering) == chain.faces.end())
            chain.faces.push_back(*covering);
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

}  // namespace

std::optional<FontFace> closestInstalledFace(const FontFace& face) {
    if (!face.file.empty()) return face;
    if (auto same = installedFace(face.name)) return same;
    const std::string family = familyOfName(face.name);
    if (family.empty()) return std::nullopt;
    // When the family itself is not installed, the generic family of its kind stands in.
    const std::string generic = face.isSerif ? "serif" : "sans-serif";
    auto found = detail::bestInstalledFace({family, generic}, face);
    // A sans that fontconfig knows nothing of gets its default sans, no closer to it than the
    // standard faces the text boxes use: those keep it then. A serif is better off with a serif.
    if (found && !face.isSerif && found == detail::bestInstalledFace({generic}, face)) return std::nullopt;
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
        const int index = face.index;
        guarded(context, [&] {
            if (program) {
                fz_buffer* bytes = fz_new_buffer_from_copied_data(
                    context, reinterpret_cast<const unsigned char*>(program->data()), program->size());
                fz_try(context) { font = fz_new_font_from_buffer(context, name.c_str(), bytes, 0, 0); }
                fz_always(context) { fz_drop_buffer(context, bytes); }
                fz_catch(context) { fz_rethrow(context); }
            } else if (!file.empty()) {
                font = fz_new_font_from_file(context, name.c_str(), file.c_str(), index, 0);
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
