// Line breaking for text boxes, measured with the faces their appearance streams embed, so the
// box the editor sizes is the box a reader fills.
#include "platform/pdf/pdf_markup.h"

#include "platform/pdf/private/loaded_fonts.h"

#include <algorithm>

namespace quarrix::pdf {

using detail::guarded;
using detail::threadContext;

namespace {

// Line spacing as desktop text layout uses it for a sans (ascender, descender and gap).
constexpr double lineSpacing = 1.15;

// One character, resolved to the face and glyph it is drawn with.
struct Placed {
    int character = 0;
    size_t face = 0;  // in the chain
    int glyph = 0;
    double advance = 0;
};

class Shaper {
public:
    Shaper(const FaceChain& chain, double size) : m_chain(chain), m_size(size) {
        for (const FontFace& face : chain.faces) {
            fz_font* font = detail::loadedFont(face);
            m_fonts.push_back(face.canBeEmbedded() ? font : nullptr);
            m_fallback = m_fallback ? m_fallback : font;
        }
    }

    Placed place(int character, int& missing) const {
        Placed placed{character, 0, 0, 0};
        fz_context* context = threadContext();
        for (size_t i = 0; i < m_fonts.size(); ++i) {
            if (!m_fonts[i]) continue;
            const int glyph = detail::glyphOf(context, m_fonts[i], character);
            if (glyph == 0) continue;
            placed.face = i;
            placed.glyph = glyph;
            placed.advance = advance(m_fonts[i], glyph);
            return placed;
        }
        // Nothing has it: keep the room a space would take, so the layout stays readable.
        if (missing == 0) missing = character;
        fz_font* font = m_fallback;
        const int space = detail::glyphOf(context, font, ' ');
        placed.advance = space ? advance(font, space) : m_size / 2;
        placed.glyph = 0;
        return placed;
    }

private:
    double advance(fz_font* font, int glyph) const {
        fz_context* context = threadContext();
        float width = 0;
        guarded(context, [&] { width = fz_advance_glyph(context, font, glyph, 0); });
        return width * m_size;
    }

    const FaceChain& m_chain;
    double m_size;
    std::vector<fz_font*> m_fonts;  // null for a face that cannot be embedded
    fz_font* m_fallback = nullptr;
};

std::vector<int> runesOf(const std::string& text) {
    std::vector<int> runes;
    const char* at = text.c_str();
    while (*at) {
        int rune = 0;
        at += fz_chartorune(&rune, at);
        runes.push_back(rune);
    }
    return runes;
}

std::string utf8Of(const std::vector<Placed>& placed, size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i < to; ++i) {
        char bytes[8];
        text.append(bytes, static_cast<size_t>(fz_runetochar(bytes, placed[i].character)));
    }
    return text;
}

// The runs of one line: neighbouring characters of one face, blanks for uncovered ones left out.
std::vector<TextRun> runsOf(const std::vector<Placed>& placed, size_t from, size_t to) {
    std::vector<TextRun> runs;
    double x = 0;
    bool joinable = false;
    for (size_t i = from; i < to; ++i) {
        const Placed& character = placed[i];
        if (character.glyph != 0) {
            if (!joinable || runs.back().face != character.face) {
                runs.push_back({character.face, {}, {}, {}, x});
                joinable = true;
            }
            runs.back().glyphs.push_back(character.glyph);
            runs.back().characters.push_back(character.character);
            runs.back().advances.push_back(character.advance);
        } else {
            joinable = false;
        }
        x += character.advance;
    }
    return runs;
}

// Greedy breaking of one paragraph: at the last space that fits, else inside the word.
void breakParagraph(const std::vector<Placed>& placed, double maxWidth, TextBlock& block) {
    size_t start = 0;
    while (true) {
        double width = 0;
        size_t end = start;
        size_t lastSpace = std::string::npos;
        while (end < placed.size()) {
            const double next = placed[end].advance;
            if (width + next > maxWidth && end > start && placed[end].character != ' ') break;
            if (placed[end].character == ' ') lastSpace = end;
            width += next;
            ++end;
        }
        size_t lineEnd = end;
        size_t nextStart = end;
        if (end < placed.size() && lastSpace != std::string::npos && lastSpace > start) {
            lineEnd = lastSpace;
            nextStart = lastSpace + 1;
        }
        while (lineEnd > start && placed[lineEnd - 1].character == ' ') --lineEnd;  // trailing spaces take no room
        double lineWidth = 0;
        for (size_t i = start; i < lineEnd; ++i) lineWidth += placed[i].advance;
        block.lines.push_back(utf8Of(placed, start, lineEnd));
        block.runs.push_back(runsOf(placed, start, lineEnd));
        block.width = std::max(block.width, lineWidth);
        if (nextStart >= placed.size()) return;
        start = nextStart;
    }
}

// Keeps only the faces the runs use, in chain order.
void keepUsedFaces(const FaceChain& chain, TextBlock& block) {
    std::vector<int> used(chain.faces.size(), -1);
    for (auto& line : block.runs)
        for (TextRun& run : line) {
            if (used[run.face] < 0) used[run.face] = 0;
        }
    for (size_t i = 0; i < used.size(); ++i)
        if (used[i] == 0) {
            used[i] = static_cast<int>(block.faces.size());
            block.faces.push_back(chain.faces[i]);
        }
    for (auto& line : block.runs)
        for (TextRun& run : line) run.face = static_cast<size_t>(used[run.face]);
}

}  // namespace

TextBlock layoutText(const std::string& text, const std::optional<FontFace>& face, double fontSize, double maxWidth) {
    TextBlock block;
    block.lineHeight = fontSize * lineSpacing;
    const FaceChain chain = FaceChain::startingWith(face);
    const Shaper shaper(chain, fontSize);
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        const std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::vector<Placed> placed;
        for (int rune : runesOf(paragraph)) {
            if (rune == '\r') continue;
            placed.push_back(shaper.place(rune == '\t' ? ' ' : rune, block.missing));
        }
        breakParagraph(placed, maxWidth, block);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    keepUsedFaces(chain, block);
    block.height = block.lineHeight * static_cast<double>(block.lines.size());
    return block;
}

}  // namespace quarrix::pdf
