#include "platform/pdf/pdf_text_shaping.h"

#include "platform/pdf/private/sfnt.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace quarrix::pdf {
namespace {

std::u32string utf32(const std::string& text) {
    std::u32string result;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t character = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length; ++k) character = (character << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        result.push_back(character);
        i += static_cast<size_t>(length);
    }
    return result;
}

// What the glyphs stand for, read in drawing order (left to right).
std::u32string drawnOrder(const ShapedLine& line) {
    std::u32string text;
    for (const ShapedGlyph& glyph : line.glyphs)
        for (int character : glyph.characters) text.push_back(static_cast<char32_t>(character));
    return text;
}

// The glyphs' characters read in the order a reader of the line's direction reads them: what a
// ToUnicode map gives back to an extractor that orders a line by its direction.
std::u32string readingOrder(const ShapedLine& line) {
    std::u32string text;
    if (line.direction == TextDirection::RightToLeft) {
        for (auto glyph = line.glyphs.rbegin(); glyph != line.glyphs.rend(); ++glyph)
            for (int character : glyph->characters) text.push_back(static_cast<char32_t>(character));
    } else {
        text = drawnOrder(line);
    }
    return text;
}

TEST(PdfTextShaping, LinesAreOrderedByDirectionAndArabicIsJoined) {
    const FaceChain chain = FaceChain::startingWith(std::nullopt);
    struct Case {
        const char* name;
        std::string text;
        TextDirection direction;
        std::string drawn;     // the characters left to right (digits after Hebrew belong to it,
                               // after Latin to the Latin)
        size_t joinedGlyphs;   // at least this many glyphs differ from their letter's plain glyph
        bool isOneDirection = true;
    };
    const Case cases[] = {
        {"Latin", "Hello", TextDirection::LeftToRight, "Hello", 0},
        {"Arabic", "مرحبا بالعالم", TextDirection::RightToLeft, "ملاعلاب ابحرم", 9},
        {"Hebrew", "שלום עולם", TextDirection::RightToLeft, "םלוע םולש", 0},
        // The closing quote (drawn mirrored) on the left, the opening one on the right.
        {"Arabic in quotes", "«مرحبا»", TextDirection::RightToLeft, "»ابحرم«", 4},
        {"Hebrew inside Latin", "say שלום 42", TextDirection::LeftToRight, "say 42 םולש", 0, false},
        {"Latin and digits inside Arabic", "مرحبا OK 42", TextDirection::RightToLeft, "OK 42 ابحرم", 4, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const ShapedLine line = shapeLine(test.text, chain, 20);
        EXPECT_EQ(line.missing, 0);
        EXPECT_EQ(line.direction, test.direction);
        EXPECT_EQ(drawnOrder(line), utf32(test.drawn));
        // Every character comes back once, in the order it was typed.
        if (test.isOneDirection) EXPECT_EQ(readingOrder(line), utf32(test.text));
        size_t joined = 0;
        double width = 0;
        for (const ShapedGlyph& glyph : line.glyphs) {
            ASSERT_NE(glyph.glyph, 0);
            width += glyph.advance;
            // A letter shaped alone takes its plain (isolated) form.
            if (glyph.characters.size() != 1) continue;
            const ShapedLine alone = shapeLine(std::u32string(1, char32_t(glyph.characters[0])), chain, 20);
            if (alone.glyphs.size() == 1 && alone.glyphs[0].glyph != glyph.glyph) ++joined;
        }
        EXPECT_GE(joined, test.joinedGlyphs);
        if (test.joinedGlyphs == 0) EXPECT_EQ(joined, 0u);
        EXPECT_NEAR(line.width, width, 1e-9);
        EXPECT_GT(line.width, 20.0);
    }
}

// DejaVu Sans without its glyph substitutions: every Arabic letter, none of its joined forms.
FontFace withoutJoiningForms() {
    std::ifstream stream("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::string font((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    std::map<std::string, std::string> tables;
    for (const auto& [tag, bytes] : detail::sfntTables(font))
        if (tag != "GSUB" && tag != "GPOS" && tag != "GDEF") tables.emplace(tag, std::string(bytes));
    FontFace face;
    face.name = "DejaVuSans-Unjoined";
    face.program = std::make_shared<const std::string>(detail::sfntProgram(0x00010000, std::move(tables)));
    return face;
}

TEST(PdfTextShaping, AJoiningScriptNeedsAFaceWithItsJoiningForms) {
    const FontFace unjoined = withoutJoiningForms();
    ASSERT_TRUE(covers(unjoined, "שלום"));
    // Alone it cannot set Arabic (the first joining letter is reported), though Hebrew is fine.
    const FaceChain alone{{unjoined}};
    EXPECT_EQ(shapeLine(std::string("مرحبا"), alone, 12).missing, int(U'م'));
    EXPECT_EQ(shapeLine(std::string("שלום"), alone, 12).missing, 0);
    EXPECT_FALSE(covers(unjoined, "مرحبا"));
    // In a chain, the letters go to the next face that joins them.
    const FaceChain chain = FaceChain::startingWith(unjoined);
    const ShapedLine line = shapeLine(std::string("مرحبا"), chain, 12);
    EXPECT_EQ(line.missing, 0);
    for (const ShapedGlyph& glyph : line.glyphs) EXPECT_NE(chain.faces[glyph.face].name, unjoined.name);
}

TEST(PdfTextShaping, ACharacterNoFaceHasIsABlankAndReported) {
    const ShapedLine line = shapeLine(std::string("a漢b"), FaceChain::startingWith(std::nullopt), 10);
    EXPECT_EQ(line.missing, 0x6F22);
    ASSERT_EQ(line.glyphs.size(), 3u);
    EXPECT_EQ(line.glyphs[1].glyph, 0);
    EXPECT_GT(line.glyphs[1].advance, 0);
    EXPECT_EQ(drawnOrder(line), U"a漢b");
    // Characters that draw nothing need no face.
    EXPECT_EQ(shapeLine(std::string("a\u200Db\u200F"), FaceChain::startingWith(std::nullopt), 10).missing, 0);
}

TEST(PdfTextShaping, LinesReadAsDrawnComeBackInTypedOrder) {
    const std::pair<std::string, std::string> cases[] = {
        {"Brass table", "Brass table"},
        {"ملاعلاب ابحرم", "مرحبا بالعالم"},
        {"םלוע םולש", "שלום עולם"},
        {"say םולש now", "say שלום now"},
    };
    for (const auto& [drawn, typed] : cases) EXPECT_EQ(typedOrder(drawn), typed) << drawn;
}

}  // namespace
}  // namespace quarrix::pdf
