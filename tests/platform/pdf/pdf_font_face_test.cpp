#include "platform/pdf/pdf_font_face.h"

#include <gtest/gtest.h>

namespace quarrix::pdf {
namespace {

TEST(PdfFontFace, APagesFontFindsTheInstalledFaceClosestToIt) {
    struct Case {
        const char* name;  // as the page names it
        bool isSerif;
        bool isBold;
        const char* expected;  // the installed face's PostScript name; empty for none
    };
    const Case cases[] = {
        {"LiberationSerif", true, false, "LiberationSerif"},            // the very face
        {"TimesNewRomanPSMT", true, false, "LiberationSerif"},          // its metric twin
        {"Arial-BoldMT", false, true, "LiberationSans-Bold"},
        {"MysteryBookface", true, false, "DejaVuSerif"},                // unknown: a serif for a serif
        {"CairoFont-0-0", false, false, ""},                            // unknown sans: the standard faces
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        FontFace face;
        face.name = test.name;
        face.isSerif = test.isSerif;
        face.isBold = test.isBold;
        const auto closest = closestInstalledFace(face);
        EXPECT_EQ(closest ? closest->name : std::string(), test.expected);
        if (closest) EXPECT_TRUE(closest->canBeEmbedded());
    }
}

}  // namespace
}  // namespace quarrix::pdf
