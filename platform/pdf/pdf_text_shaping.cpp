#include "platform/pdf/pdf_text_shaping.h"

#include "platform/pdf/private/shaping_fonts.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <map>
#include <memory>

namespace quarrix::pdf {

namespace {

constexpr size_t noFace = static_cast<size_t>(-1);

template <auto Free>
struct FreeWith {
    void operator()(auto* handle) const { Free(handle); }
};
using BidiHandle = std::unique_ptr<UBiDi, FreeWith<ubidi_close>>;
using BufferHandle = std::unique_ptr<hb_buffer_t, FreeWith<hb_buffer_destroy>>;

hb_script_t scriptOf(char32_t character) {
    return hb_unicode_script(hb_unicode_funcs_get_default(), static_cast<hb_codepoint_t>(character));
}

bool isNeutral(hb_script_t script) {
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

// Characters that draw nothing (joiners, direction marks): shaping drops them, so no face needs
// to have them.
bool drawsNothing(char32_t character) {
    return u_hasBinaryProperty(static_cast<UChar32>(character), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// The chain's faces ready for shaping, with what each can do.
class Faces {
public:
    explicit Faces(const FaceChain& chain) : m_chain(chain) {
        for (const FontFace& face : chain.faces)
            m_fonts.push_back(face.canBeEmbedded() ? detail::shapingFont(face) : nullptr);
    }

    hb_font_t* font(size_t face) const { return m_fonts[face]; }
    size_t size() const { return m_fonts.size(); }

    bool has(size_t face, char32_t character) const {
        hb_codepoint_t glyph = 0;
        return m_fonts[face] && hb_font_get_nominal_glyph(m_fonts[face], character, &glyph) && glyph != 0;
    }

    bool joinsIn(size_t face, hb_script_t script) const {
        const auto key = std::make_pair(face, script);
        auto known = m_joining.find(key);
        if (known == m_joining.end()) known = m_joining.emplace(key, detail::hasJoiningForms(m_chain.faces[face], script)).first;
        return known->second;
    }

    // The first face that draws the character properly; noFace when none does.
    size_t faceFor(char32_t character, size_t previous) const {
        const hb_script_t script = scriptOf(character);
        // Spaces, punctuation and marks stay in the face of what they follow, so a word's marks
        // sit on its letters and a run of one script is shaped as one.
        if (previous != noFace && (isNeutral(script) || drawsNothing(character)) && has(previous, character))
            return previous;
        const bool needsJoining = detail::joins(static_cast<int>(character));
        for (size_t face = 0; face < m_fonts.size(); ++face)
            if (has(face, character) && (!needsJoining || joinsIn(face, script))) return face;
        if (drawsNothing(character)) {
            if (previous != noFace) return previous;
            for (size_t face = 0; face < m_fonts.size(); ++face)
                if (m_fonts[face]) return face;
        }
        return noFace;
    }

    // The width of a blank standing in for a character no face has: a space of the first face.
    double blank(double fontSize) const {
        for (size_t face = 0; face < m_fonts.size(); ++face) {
            hb_codepoint_t space = 0;
            if (!m_fonts[face] || !hb_font_get_nominal_glyph(m_fonts[face], ' ', &space)) continue;
            return hb_font_get_glyph_h_advance(m_fonts[face], space) * fontSize / unitsPerEm(face);
        }
        return fontSize * 0.278;  // Helvetica's space
    }

    double unitsPerEm(size_t face) const {
        const unsigned units = hb_face_get_upem(hb_font_get_face(m_fonts[face]));
        return units ? units : 1000;
    }

private:
    const FaceChain& m_chain;
    std::vector<hb_font_t*> m_fonts;
    mutable std::map<std::pair<size_t, hb_script_t>, bool> m_joining;
};

// The embedding level of each character, by the bidirectional algorithm, and the paragraph's.
std::vector<UBiDiLevel> bidiLevels(const std::u32string& text, TextDirection direction, UBiDiLevel& paragraph) {
    std::u16string units;
    std::vector<int32_t> firstUnit;
    for (char32_t character : text) {
        firstUnit.push_back(static_cast<int32_t>(units.size()));
        if (character > 0xffff) {
            units.push_back(static_cast<char16_t>(U16_LEAD(character)));
            units.push_back(static_cast<char16_t>(U16_TRAIL(character)));
        } else {
            units.push_back(static_cast<char16_t>(character));
        }
    }
    std::vector<UBiDiLevel> levels(text.size(), 0);
    paragraph = direction == TextDirection::RightToLeft ? 1 : 0;
    UErrorCode error = U_ZERO_ERROR;
    BidiHandle bidi(ubidi_open());
    if (!bidi || text.empty()) return levels;
    const UBiDiLevel asked = direction == TextDirection::Automatic ? UBIDI_DEFAULT_LTR : paragraph;
    ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()), asked,
                  nullptr, &error);
    const UBiDiLevel* unitLevels = U_SUCCESS(error) ? ubidi_getLevels(bidi.get(), &error) : nullptr;
    if (!unitLevels || U_FAILURE(error)) return levels;
    paragraph = ubidi_getParaLevel(bidi.get());
    for (size_t i = 0; i < text.size(); ++i) levels[i] = unitLevels[firstUnit[i]];
    return levels;
}

// A stretch of the text of one level, face and script: what one shaping call takes.
struct Segment {
    size_t start = 0;
    size_t end = 0;
    size_t face = noFace;
    hb_script_t script = HB_SCRIPT_COMMON;
    UBiDiLevel level = 0;
};

std::vector<Segment> segmentsOf(const std::u32string& text, const std::vector<size_t>& faces,
                                const std::vector<UBiDiLevel>& levels) {
    // Neutral characters take the script of the letters before them (or, at the start, after).
    std::vector<hb_script_t> scripts(text.size(), HB_SCRIPT_COMMON);
    hb_script_t current = HB_SCRIPT_COMMON;
    for (size_t i = 0; i < text.size(); ++i) {
        const hb_script_t own = scriptOf(text[i]);
        if (!isNeutral(own)) current = own;
        scripts[i] = current;
    }
    const auto firstLetter = std::find_if(scripts.begin(), scripts.end(), [](hb_script_t script) { return script != HB_SCRIPT_COMMON; });
    if (firstLetter != scripts.end()) std::fill(scripts.begin(), firstLetter, *firstLetter);
    std::vector<Segment> segments;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool continues = !segments.empty() && segments.back().face == faces[i] &&
                               segments.back().level == levels[i] &&
                               (segments.back().script == scripts[i] || isNeutral(scriptOf(text[i])));
        if (continues) {
            segments.back().end = i + 1;
        } else {
            segments.push_back({i, i + 1, faces[i], scripts[i], levels[i]});
        }
    }
    return segments;
}

void appendShaped(const std::u32string& text, const Segment& segment, const Faces& faces, double fontSize,
                  ShapedLine& line) {
    hb_font_t* font = faces.font(segment.face);
    BufferHandle buffer(hb_buffer_create());
    hb_buffer_set_cluster_level(buffer.get(), HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
    hb_buffer_set_flags(buffer.get(), HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
    // The whole line goes in as context, so letters join across the edges of the segment.
    hb_buffer_add_utf32(buffer.get(), reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()),
                        static_cast<unsigned>(segment.start), static_cast<int>(segment.end - segment.start));
    hb_buffer_set_direction(buffer.get(), segment.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    if (segment.script != HB_SCRIPT_COMMON) hb_buffer_set_script(buffer.get(), segment.script);
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(font, buffer.get(), nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    const double scale = fontSize / faces.unitsPerEm(segment.face);
    std::vector<bool> given(segment.end - segment.start, false);
    // A cluster's characters reach up to the next cluster that starts after it.
    std::vector<size_t> starts;
    for (unsigned i = 0; i < count; ++i) starts.push_back(infos[i].cluster);
    std::sort(starts.begin(), starts.end());
    for (unsigned i = 0; i < count; ++i) {
        const size_t cluster = infos[i].cluster;
        const auto next = std::upper_bound(starts.begin(), starts.end(), cluster);
        const size_t clusterEnd = next == starts.end() ? segment.end : *next;
        ShapedGlyph glyph;
        glyph.face = segment.face;
        glyph.glyph = static_cast<int>(infos[i].codepoint);
        glyph.advance = positions[i].x_advance * scale;
        glyph.xOffset = positions[i].x_offset * scale;
        glyph.yOffset = positions[i].y_offset * scale;
        glyph.cluster = cluster;
        if (cluster >= segment.start && cluster < segment.end && !given[cluster - segment.start]) {
            given[cluster - segment.start] = true;
            for (size_t c = cluster; c < clusterEnd; ++c) glyph.characters.push_back(static_cast<int>(text[c]));
        }
        line.width += glyph.advance;
        line.glyphs.push_back(std::move(glyph));
    }
}

}  // namespace

ShapedLine shapeLine(const std::u32string& text, const FaceChain& chain, double fontSize, TextDirection direction) {
    ShapedLine line;
    const Faces faces(chain);
    std::vector<size_t> chosen(text.size(), noFace);
    for (size_t i = 0; i < text.size(); ++i) {
        chosen[i] = faces.faceFor(text[i], i > 0 ? chosen[i - 1] : noFace);
        if (chosen[i] == noFace && line.missing == 0) line.missing = static_cast<int>(text[i]);
    }
    UBiDiLevel paragraph = 0;
    const std::vector<UBiDiLevel> levels = bidiLevels(text, direction, paragraph);
    line.direction = paragraph % 2 ? TextDirection::RightToLeft : TextDirection::LeftToRight;
    const std::vector<Segment> segments = segmentsOf(text, chosen, levels);
    // Segments are reordered as the characters of their level would be (rule L2).
    std::vector<UBiDiLevel> segmentLevels;
    for (const Segment& segment : segments) segmentLevels.push_back(segment.level);
    std::vector<int32_t> visual(segments.size());
    if (!segments.empty()) ubidi_reorderVisual(segmentLevels.data(), static_cast<int32_t>(segments.size()), visual.data());
    for (const int32_t index : visual) {
        const Segment& segment = segments[static_cast<size_t>(index)];
        if (segment.face != noFace) {
            appendShaped(text, segment, faces, fontSize, line);
            continue;
        }
        // Nothing has these: blanks keep the layout readable (saving refuses the text).
        const double blank = faces.blank(fontSize);
        for (size_t k = 0; k < segment.end - segment.start; ++k) {
            const size_t i = segment.level % 2 ? segment.end - 1 - k : segment.start + k;
            ShapedGlyph glyph;
            glyph.advance = blank;
            glyph.characters = {static_cast<int>(text[i])};
            glyph.cluster = i;
            line.width += blank;
            line.glyphs.push_back(std::move(glyph));
        }
    }
    return line;
}

std::string typedOrder(const std::string& drawnLine) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(drawnLine.data());
    const auto length = static_cast<int32_t>(drawnLine.size());
    std::u16string units;
    bool hasRightToLeft = false;
    int leftmostStrong = -1;  // the direction of the first strong character from the left
    for (int32_t at = 0; at < length;) {
        UChar32 character = 0;
        U8_NEXT(bytes, at, length, character);
        if (character < 0) character = 0xFFFD;
        const auto type = u_charDirection(character);
        const bool isRightToLeft = type == U_RIGHT_TO_LEFT || type == U_RIGHT_TO_LEFT_ARABIC;
        hasRightToLeft = hasRightToLeft || isRightToLeft;
        if (leftmostStrong < 0 && (isRightToLeft || type == U_LEFT_TO_RIGHT)) leftmostStrong = isRightToLeft ? 1 : 0;
        if (character > 0xffff) {
            units.push_back(static_cast<char16_t>(U16_LEAD(character)));
            units.push_back(static_cast<char16_t>(U16_TRAIL(character)));
        } else {
            units.push_back(static_cast<char16_t>(character));
        }
    }
    if (!hasRightToLeft) return drawnLine;
    UErrorCode error = U_ZERO_ERROR;
    BidiHandle bidi(ubidi_open());
    if (!bidi) return drawnLine;
    ubidi_setReorderingMode(bidi.get(), UBIDI_REORDER_INVERSE_LIKE_DIRECT);
    // A line that starts with a left-to-right letter on its left was a left-to-right paragraph;
    // otherwise its first letter was typed on the right.
    const UBiDiLevel paragraph = leftmostStrong == 0 ? 0 : 1;
    ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()),
                  paragraph, nullptr, &error);
    std::u16string typed(units.size() * 2 + 8, u'\0');
    const int32_t written = U_SUCCESS(error)
                                ? ubidi_writeReordered(bidi.get(), reinterpret_cast<UChar*>(typed.data()),
                                                       static_cast<int32_t>(typed.size()), UBIDI_REMOVE_BIDI_CONTROLS, &error)
                                : 0;
    if (U_FAILURE(error)) return drawnLine;
    std::string text;
    for (int32_t at = 0; at < written;) {
        UChar32 character = 0;
        U16_NEXT(typed.data(), at, written, character);
        char encoded[4];
        int32_t size = 0;
        UBool failed = false;
        U8_APPEND(reinterpret_cast<uint8_t*>(encoded), size, 4, character, failed);
        if (!failed) text.append(encoded, static_cast<size_t>(size));
    }
    return text;
}

ShapedLine shapeLine(const std::string& text, const FaceChain& chain, double fontSize, TextDirection direction) {
    std::u32string characters;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        UChar32 character = 0;
        U8_NEXT(bytes, at, length, character);
        characters.push_back(character < 0 ? U'\uFFFD' : static_cast<char32_t>(character));
    }
    return shapeLine(characters, chain, fontSize, direction);
}

}  // namespace quarrix::pdf
