#include "platform/pdf/private/cff_subset.h"

#include "platform/pdf/pdf_font_face.h"
#include "platform/pdf/private/loaded_fonts.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace quarrix::pdf::detail {
namespace {

FontFace programFace(const std::string& name, std::string program) {
    FontFace face;
    face.name = name;
    face.program = std::make_shared<const std::string>(std::move(program));
    return face;
}

// The box of a glyph's outline, as MuPDF draws it; empty for a glyph without one.
fz_rect glyphBox(const FontFace& face, int glyph) {
    fz_context* context = threadContext();
    fz_font* font = loadedFont(face);
    fz_rect box = fz_empty_rect;
    guarded(context, [&] {
        fz_path* outline = fz_outline_glyph(context, font, glyph, fz_identity);
        if (!outline) return;
        fz_try(context) { box = fz_bound_path(context, outline, nullptr, fz_identity); }
        fz_always(context) { fz_drop_path(context, outline); }
        fz_catch(context) { fz_rethrow(context); }
    });
    return box;
}

TEST(CffSubset, KeepsTheGlyphsUsedAsTheyWereAndEmptiesTheRest) {
    struct Case {
        const char* name;
        const char* face;     // an installed OpenType face with CFF outlines
        const char* kept;     // characters whose glyphs the subset keeps
        int dropped;          // a character whose glyph it empties
        double largestShare;  // of the whole program's size
    };
    const Case cases[] = {
        // Its charstrings call local and global subroutines, which the subset thins out too.
        {"name-keyed", "NimbusSans-Regular", "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                                             "abcdefghijklmnopqrstuvwxyz{|}~", U'€', 0.5},
        // Sixty-five thousand glyphs under several font dictionaries, in a collection.
        {"CID-keyed", "NotoSansCJKsc-Regular", "中文字日本語鬱龍ありがとう한국어ÅЖ", U'漢', 0.1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto installed = installedFace(row.face);
        ASSERT_TRUE(installed) << row.face << " comes with packaging/debian-packages.txt";
        const FontFace whole =
            programFace("whole", installed->program ? *installed->program : testing::readFile(installed->file));
        std::set<int> glyphs;
        for (const char* at = row.kept; *at;) {
            int character = 0;
            at += fz_chartorune(&character, at);
            glyphs.insert(glyphOf(threadContext(), loadedFont(whole), character));
        }
        ASSERT_EQ(glyphs.count(0), 0u);
        const std::string subset = subsetOpenTypeCff(*whole.program, glyphs);
        ASSERT_FALSE(subset.empty());
        EXPECT_LT(double(subset.size()), whole.program->size() * row.largestShare);
        const FontFace cut = programFace("cut", subset);
        for (const int glyph : glyphs) {
            const fz_rect before = glyphBox(whole, glyph);
            const fz_rect after = glyphBox(cut, glyph);
            EXPECT_FALSE(fz_is_empty_rect(after)) << glyph;
            EXPECT_NEAR(after.x0, before.x0, 1e-3) << glyph;
            EXPECT_NEAR(after.y0, before.y0, 1e-3) << glyph;
            EXPECT_NEAR(after.x1, before.x1, 1e-3) << glyph;
            EXPECT_NEAR(after.y1, before.y1, 1e-3) << glyph;
        }
        const int dropped = glyphOf(threadContext(), loadedFont(whole), row.dropped);
        EXPECT_FALSE(fz_is_empty_rect(glyphBox(whole, dropped)));
        EXPECT_TRUE(fz_is_empty_rect(glyphBox(cut, dropped)));
    }
}

}  // namespace
}  // namespace quarrix::pdf::detail
