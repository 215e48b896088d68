// Line breaking for text boxes, measured with the faces their appearance streams embed and
// shaped as they are drawn, so the box the editor sizes is the box a reader fills.
#include "platform/pdf/pdf_markup.h"
#include "platform/pdf/pdf_text_shaping.h"

#include "platform/pdf/private/mupdf.h"

#include <algorithm>

namespace quarrix::pdf {

namespace {

// Line spacing as desktop text layout uses it for a sans (ascender, descender and gap).
constexpr double lineSpacing = 1.15;

std::u32string runesOf(const std::string& text) {
    std::u32string runes;
    const char* at = text.c_str();
    while (*at) {
        int rune = 0;
        at += fz_chartorune(&rune, at);
        if (rune == '\r') continue;
        runes.push_back(static_cast<char32_t>(rune == '\t' ? ' ' : rune));
    }
    return runes;
}

std::string utf8Of(const std::u32string& characters) {
    std::string text;
    for (const char32_t character : characters) {
        char bytes[8];
        text.append(bytes, static_cast<size_t>(fz_runetochar(bytes, static_cast<int>(character))));
    }
    return text;
}

// The runs of one shaped line: neighbouring glyphs of one face, blanks for uncovered characters
// left out.
std::vector<TextRun> runsOf(const ShapedLine& line) {
    std::vector<TextRun> runs;
    double x = 0;
    bool joinable = false;
    for (const ShapedGlyph& glyph : line.glyphs) {
        if (glyph.glyph != 0) {
            if (!joinable || runs.back().face != glyph.face) {
                runs.push_back({glyph.face, {}, {}, {}, x});
                joinable = true;
            }
            TextRun& run = runs.back();
            run.glyphs.push_back(glyph.glyph);
            run.characters.push_back(glyph.characters.empty() ? 0 : glyph.characters.front());
            run.advances.push_back(glyph.advance);
            run.offsets.push_back({glyph.xOffset, glyph.yOffset});
            run.texts.push_back(glyph.characters);
        } else {
            joinable = false;
        }
        x += glyph.advance;
    }
    return runs;
}

// Greedy breaking of one paragraph, in the order it was typed: at the last space that fits, else
// inside the word. Each character is as wide as the glyphs its shaping gave it; each line is then
// shaped again on its own and laid out in the paragraph's direction.
void breakParagraph(const std::u32string& paragraph, const FaceChain& chain, double fontSize, double maxWidth,
                    TextBlock& block) {
    const ShapedLine whole = shapeLine(paragraph, chain, fontSize);
    if (whole.missing && !block.missing) block.missing = whole.missing;
    std::vector<double> widths(paragraph.size(), 0);
    for (const ShapedGlyph& glyph : whole.glyphs)
        if (glyph.cluster < widths.size()) widths[glyph.cluster] += glyph.advance;
    size_t start = 0;
    while (true) {
        double width = 0;
        size_t end = start;
        size_t lastSpace = std::string::npos;
        while (end < paragraph.size()) {
            const double next = widths[end];
            if (width + next > maxWidth && end > start && paragraph[end] != ' ') break;
            if (paragraph[end] == ' ') lastSpace = end;
            width += next;
            ++end;
        }
        size_t lineEnd = end;
        size_t nextStart = end;
        if (end < paragraph.size() && lastSpace != std::string::npos && lastSpace > start) {
            lineEnd = lastSpace;
            nextStart = lastSpace + 1;
        }
        while (lineEnd > start && paragraph[lineEnd - 1] == ' ') --lineEnd;  // trailing spaces take no room
        const std::u32string text = paragraph.substr(start, lineEnd - start);
        const ShapedLine line = shapeLine(text, chain, fontSize, whole.direction);
        block.lines.push_back(utf8Of(text));
        block.runs.push_back(runsOf(line));
        block.width = std::max(block.width, line.width);
        if (nextStart >= paragraph.size()) return;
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
    const FaceChain chain = FaceChain::forText(face, text);
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        const std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        breakParagraph(runesOf(paragraph), chain, fontSize, maxWidth, block);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    keepUsedFaces(chain, block);
    block.height = block.lineHeight * static_cast<double>(block.lines.size());
    return block;
}

}  // namespace quarrix::pdf
