#include "platform/pdf/pdf_font_face.h"
#include "platform/pdf/pdf_markup.h"
#include "support/font_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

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

TEST(PdfFontFace, CharactersTheStandardFacesLackAreSetInAnInstalledFaceThatHasThem) {
    struct Case {
        const char* name;
        const char* face;  // the one installed face with Chinese, by PostScript name; null for none
    };
    const Case cases[] = {
        {"TrueType file", "DroidSansFallback"},
        {"CFF collection", "NotoSansCJKsc-Regular"},  // one face of several in a .ttc
        {"none", nullptr},
    };
    if (testing::fontSetupName().empty()) {
        for (const Case& row : cases) {
            std::vector<std::filesystem::path> fonts = testing::standardFaceFiles();
            if (row.face) {
                const auto face = installedFace(row.face);
                ASSERT_TRUE(face) << row.face << " comes with packaging/debian-packages.txt";
                fonts.push_back(face->file);
            }
            const testing::ChildRun run = testing::runInFontSetup(row.name, fonts);
            EXPECT_EQ(run.status, 0) << row.name << ":\n" << run.output;
        }
        return;
    }
    const Case& row = *std::find_if(std::begin(cases), std::end(cases),
                                    [](const Case& one) { return one.name == testing::fontSetupName(); });
    const std::string text = "Hi 中文";
    const FaceChain chain = FaceChain::forText(std::nullopt, text);
    const TextBlock block = layoutText(text, std::nullopt, 12, 1000);
    if (!row.face) {
        EXPECT_EQ(chain.faces, FaceChain::startingWith(std::nullopt).faces);
        EXPECT_EQ(block.missing, 0x4E2D);
        return;
    }
    EXPECT_EQ(block.missing, 0);
    // The text's own letters stay in the standard faces; only Chinese goes to the added face.
    ASSERT_EQ(chain.faces.size(), standardFaces().size() + 1);
    EXPECT_EQ(block.faces.front(), standardFaces().front());
    const FontFace& added = chain.faces.back();
    EXPECT_TRUE(covers(added, "中文"));
    EXPECT_TRUE(added.canBeEmbedded());
    // A face of a collection is a program of its own, cut out of it.
    const auto size = std::filesystem::file_size(added.file);
    if (added.file.extension() == ".ttc") {
        ASSERT_TRUE(added.program);
        EXPECT_EQ(added.program->substr(0, 4), "OTTO");
        EXPECT_LT(added.program->size(), size);
    } else {
        EXPECT_FALSE(added.program);
        EXPECT_EQ(added.index, 0);
    }
}

}  // namespace
}  // namespace quarrix::pdf
