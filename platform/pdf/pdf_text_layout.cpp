// Line breaking for text boxes, measured with the metrics of the base-14 Helvetica that their
// appearance streams name, so the box the editor sizes is the box a reader fills.
#include "platform/pdf/pdf_markup.h"

#include "platform/pdf/private/mupdf.h"

#include <cmath>

namespace quarrix::pdf {

using detail::guarded;
using detail::threadContext;

namespace {

// Helvetica's line spacing as desktop text layout uses it (ascender, descender and gap).
constexpr double lineSpacing = 1.15;

struct Measurer {
    fz_context* context = nullptr;
    fz_font* font = nullptr;
    double size = 0;

    // The width of one character as the appearance shows it: characters outside the
    // Windows-1252 set are drawn as question marks.
    double advance(int rune) const {
        if (fz_windows_1252_from_unicode(rune) < 0) rune = '?';
        double width = 0;
        guarded(context, [&] { width = fz_advance_glyph(context, font, fz_encode_character(context, font, rune), 0); });
        return width * size;
    }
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

std::string utf8Of(const std::vector<int>& runes, size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i < to; ++i) {
        char bytes[8];
        text.append(bytes, static_cast<size_t>(fz_runetochar(bytes, runes[i])));
    }
    return text;
}

// Greedy breaking of one paragraph: at the last space that fits, else inside the word.
void breakParagraph(const std::vector<int>& runes, const Measurer& measurer, double maxWidth, TextBlock& block) {
    size_t start = 0;
    while (true) {
        double width = 0;
        size_t end = start;
        size_t lastSpace = std::string::npos;
        while (end < runes.size()) {
            const double next = measurer.advance(runes[end]);
            if (width + next > maxWidth && end > start && runes[end] != ' ') break;
            if (runes[end] == ' ') lastSpace = end;
            width += next;
            ++end;
        }
        size_t lineEnd = end;
        size_t nextStart = end;
        if (end < runes.size() && lastSpace != std::string::npos && lastSpace > start) {
            lineEnd = lastSpace;
            nextStart = lastSpace + 1;
        }
        while (lineEnd > start && runes[lineEnd - 1] == ' ') --lineEnd;  // trailing spaces take no room
        double lineWidth = 0;
        for (size_t i = start; i < lineEnd; ++i) lineWidth += measurer.advance(runes[i]);
        block.lines.push_back(utf8Of(runes, start, lineEnd));
        block.width = std::max(block.width, lineWidth);
        if (nextStart >= runes.size()) return;
        start = nextStart;
    }
}

}  // namespace

TextBlock layoutText(const std::string& text, double fontSize, double maxWidth) {
    TextBlock block;
    block.lineHeight = fontSize * lineSpacing;
    fz_context* context = threadContext();
    fz_font* font = nullptr;
    guarded(context, [&] { font = fz_new_base14_font(context, "Helvetica"); });
    const Measurer measurer{context, font, fontSize};
    try {
        size_t start = 0;
        while (true) {
            const size_t end = text.find('\n', start);
            const std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            breakParagraph(runesOf(paragraph), measurer, maxWidth, block);
            if (end == std::string::npos) break;
            start = end + 1;
        }
    } catch (...) {
        fz_drop_font(context, font);
        throw;
    }
    fz_drop_font(context, font);
    block.height = block.lineHeight * static_cast<double>(block.lines.size());
    return block;
}

}  // namespace quarrix::pdf
