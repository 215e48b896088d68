/*
 * Checks the text operations that work on single pictures and on plain strings. Pictures of known
 * text are drawn into a temporary folder and must be recognised as exactly that text, while a
 * blank one gives an empty string and a damaged one an error. The word count and the trimming are
 * fed strings directly and share one idea of white space, which includes Unicode spaces.
 */
#include "convert/documents/text/text_ops.h"

#include <gtest/gtest.h>

#include "catalog/tool_error.h"
#include "support/temp_folder.h"
#include "support/text_picture.h"

namespace quarrix {
namespace {

using quarrix::testing::makeTextPicture;
using quarrix::testing::TempFolder;

TEST(TextOpsImage, PictureGivesItsLinesWithoutTrailingLineFeed) {
    TempFolder folder;
    struct Case {
        const char* name;
        const char* file;
        const char* text;
    };
    const Case cases[] = {
        {"one line, PNG", "hello.png", "Hello world"},
        {"two lines, JPEG", "two.jpg", "Quarterly report\nSales grew steadily"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops the test if the picture could not be made, so that a failed setup is not taken for
        // failed recognition.
        ASSERT_TRUE(makeTextPicture(folder / c.file, c.text));
        EXPECT_EQ(TextOps::textFromImage(folder / c.file), c.text);
    }
}

TEST(TextOpsImage, BlankPictureGivesEmptyText) {
    TempFolder folder;
    // The first command makes a black picture of 80 by 60 pixels and the second inverts it to
    // white. The && passes on a failure of either one as a non-zero status.
    ASSERT_EQ(std::system(("vips black " + (folder / "blank.v").string() + " 80 60 && vips invert " +
                           (folder / "blank.v").string() + " " + (folder / "blank.png").string())
                              .c_str()),
              0);
    EXPECT_EQ(TextOps::textFromImage(folder / "blank.png"), "");
}

TEST(TextOpsImage, UnreadablePictureNamesTheFile) {
    TempFolder folder;
    // Starts with the first four bytes of the PNG signature, so a look at the beginning alone
    // could take it for a picture; the error has to come from reading on.
    const auto file = folder.file("broken.png", "\x89PNG but not really");
    try {
        TextOps::textFromImage(file);
        FAIL() << "no error";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::Unreadable);
        EXPECT_EQ(error.payload(), "broken.png");
    }
}

TEST(TextOpsWordCount, CountsRunsBetweenWhiteSpace) {
    struct Case {
        const char* name;
        std::string_view text;
        std::size_t expected;
    };
    // A word is a run of characters that are not white space, whatever they are. The dash standing
    // alone in the fifth-word case therefore counts, and a byte that is not valid UTF-8 counts as
    // a character instead of ending the scan.
    const Case cases[] = {
        {"empty", "", 0},
        {"only white space", " \n\t\r\n ", 0},
        {"two words", "Hello world", 2},
        {"line breaks and runs of spaces", "  one\n\ntwo   three\r\nfour ", 4},
        {"punctuation belongs to its word", "well-known, isn't it?", 3},
        {"no-break and ideographic spaces separate", "a\u00A0b\u3000c\u2028d", 4},
        {"non-Latin letters", "Grüße aus Köln — 東京", 5},
        {"stray byte is a character", "a \xFF b", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextOps::wordCount(c.text), c.expected);
    }
}

TEST(TextOpsWordCount, TrimmingTakesUnicodeWhiteSpaceFromBothEnds) {
    // The Unicode spaces take two and three bytes in UTF-8 and must go as whole characters, while
    // the space between the words stays.
    EXPECT_EQ(TextOps::trimmedText(" \n\u00A0 Hello world \u3000\r\n"), "Hello world");
    // With nothing but white space, the scans from both ends must meet without running past each
    // other.
    EXPECT_EQ(TextOps::trimmedText("\n\t "), "");
    EXPECT_EQ(TextOps::trimmedText("a"), "a");
}

}  // namespace
}  // namespace quarrix
