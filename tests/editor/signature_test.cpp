/*
 * Checks handwritten and typed signatures from their creation to their place in a PDF, and the
 * store that keeps them between runs. Strokes or a name become a signature, the signature becomes
 * an annotation sized for a page, and the editor puts that annotation on the page and writes it
 * out. The storage tests work on real files in temporary folders and read them back through a
 * second library. The editor test uses a library without a file, so entering Sign mode depends
 * just on what the test has added.
 */
#include "editor/signature_library.h"
#include "editor_fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quarrix::testing {
namespace {

using editor::Signature;
using editor::SignatureLibrary;

TEST(Signature, DrawingsAreNormalisedYUpWithAMinimumBox) {
    // Each side of the box is at least 12, so a single point gets a 12 by 12 box and aspect 1. The
    // point sits at the box's top left, which is y = 1 once y points up.
    const auto dot = Signature::drawn({{}, {{5, 5}}});
    ASSERT_TRUE(dot);
    EXPECT_DOUBLE_EQ(dot->aspect, 1);
    ASSERT_EQ(dot->strokes.size(), 1u);  // the empty stroke is dropped
    EXPECT_DOUBLE_EQ(dot->strokes[0][0].x, 0);
    EXPECT_DOUBLE_EQ(dot->strokes[0][0].y, 1);

    const auto line = Signature::drawn({{{0, 10}, {100, 10}}});
    // The line is 100 wide and has no height of its own; the minimum of 12 stands in for it and
    // avoids a division by zero.
    EXPECT_DOUBLE_EQ(line->aspect, 100.0 / 12);
    EXPECT_DOUBLE_EQ(line->strokes[0][1].y, 1);
    EXPECT_EQ(line->id.size(), 36u);

    EXPECT_FALSE(Signature::drawn({{}, {}}));
    EXPECT_EQ(Signature::typed("  Ada Lovelace\n", "Script")->text, "Ada Lovelace");
    EXPECT_FALSE(Signature::typed(" \n ", "Script"));
}

TEST(Signature, PlacementSizesAndKeepsInsideThePage) {
    Signature signature = *Signature::drawn({{{0, 0}, {400, 100}}});  // aspect 4
    const pdf::Rect letter{0, 0, 612, 792};
    struct Case {
        double width;
        pdf::Rect box;
        pdf::Point center;
        double expectedWidth;  // the drawing, without the margins
    };
    // A width of 1000 is held to 572, which is 612 less 40. On the page 30 wide the same
    // subtraction would give -10, and 24 is expected instead. The last case clicks the page's
    // corner, so the box has to be pushed inwards.
    for (const Case& test : {Case{160, letter, {300, 400}, 160}, Case{1000, letter, {300, 400}, 572},
                             Case{160, {0, 0, 30, 200}, {15, 100}, 24}, Case{160, {0, 0, 612, 792}, {0, 0}, 160}}) {
        const auto annotation = signature.annotation(test.width, test.center, {0, 0, 1, 1}, test.box);
        const pdf::Mark& mark = annotation->mark;
        // The bounds reach past the drawing by this much on each side, so taking it off twice
        // gives back the drawing's own size.
        const double pad = 2 * mark.lineWidth + 1;
        EXPECT_NEAR(mark.bounds.width - 2 * pad, test.expectedWidth, 1e-9) << test.width;
        EXPECT_NEAR(mark.bounds.height - 2 * pad, test.expectedWidth / 4, 1e-9);
        // Just the left and bottom margins are checked: on the narrow page, 24 plus the padding
        // starting at 12 already passes the right edge at 30.
        EXPECT_GE(mark.bounds.x, test.box.x + 12);
        EXPECT_GE(mark.bounds.y, test.box.y + 12);
        EXPECT_EQ(mark.author, "Signature (Quarrix)");
    }
    signature.aspect = 0.1;  // very tall drawings are held to five times their width
    // At aspect 0.1 a width of 160 would give a height of 1600; the limit makes it 5 × 160 = 800,
    // plus the padding for a line width of 160 / 110.
    EXPECT_NEAR(signature.annotation(160, {300, 400}, {}, letter)->mark.bounds.height, 800 + 2 * (2 * 160 / 110.0 + 1), 1e-9);
}

TEST(Signature, TypedNamesAreTextBoxesSizedToTheWidth) {
    const pdf::Rect letter{0, 0, 612, 792};
    const Signature name = *Signature::typed("Ada Lovelace", "Script");
    // The huge wrap width keeps the name on one line. Text width grows in proportion to font size,
    // so a name 500 wide at 100 points would need 32 points to fill 160.
    const double atHundred = pdf::layoutText("Ada Lovelace", name.face(), 100, 1e9).width;
    const auto placed = name.annotation(160, {300, 400}, {0, 0, 1, 1}, letter);
    ASSERT_TRUE(placed);
    const pdf::Mark& mark = placed->mark;
    EXPECT_EQ(mark.kind, pdf::MarkKind::FreeText);
    EXPECT_EQ(mark.text, "Ada Lovelace");
    EXPECT_EQ(mark.author, "Signature (Quarrix)");
    EXPECT_NEAR(mark.fontSize, 160 * 100 / atHundred, 1e-9);
    EXPECT_NEAR(mark.bounds.x + mark.bounds.width / 2, 300, 1e-9);  // centred on the click
    EXPECT_NEAR(mark.bounds.y + mark.bounds.height / 2, 400, 1e-9);
    // A very short name is capped at 96 points, a very long one floored at 12; both stay on the page.
    EXPECT_EQ(Signature::typed("I", "Script")->annotation(160, {300, 400}, {}, letter)->mark.fontSize, 96);
    const auto longName = Signature::typed(std::string(200, 'M'), "Script")->annotation(160, {5, 5}, {}, letter);
    EXPECT_EQ(longName->mark.fontSize, 12);
    EXPECT_GE(longName->mark.bounds.x, 12);
    EXPECT_GE(longName->mark.bounds.y, 12);
}

TEST(SignatureLibrary, SavesPrivatelyAndReplacesById) {
    TempFolder folder;
    const auto file = folder / "data" / "quarrix" / "Signatures.json";
    const Signature first = *Signature::drawn({{{0, 0}, {50, 20}}});
    Signature second = *Signature::typed("Ada", "Script");
    {
        SignatureLibrary library(file);
        library.add(first);
        library.add(second);
        // The id stays the same while the text changes, so this add has to replace the stored
        // entry and not make a third.
        second.text = "Ada L.";
        library.add(second);
    }
    struct stat info{};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: the owner alone may read and
    // write the file, and alone may enter its folder.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    SignatureLibrary reread(file);
    ASSERT_EQ(reread.signatures().size(), 2u);
    // The signature added last comes first.
    EXPECT_EQ(reread.signatures()[0], second);
    EXPECT_EQ(reread.signatures()[1], first);
}

TEST(SignatureLibrary, UndecodableOrUnreadableFilesAreMovedAsideNotOverwritten) {
    TempFolder folder;
    const auto file = folder.file("quarrix/Signatures.json",
                                  R"([{"id":"A","kind":"drawn","strokes":[],"aspect":3,"text":"","fontName":""}])");
    SignatureLibrary library(file);
    EXPECT_TRUE(library.signatures().empty());
    library.add(*Signature::typed("Ada", "Script"));
    const auto names = folder.entries("quarrix");
    // Both the new file and the old one must be there. The checks by index need the names sorted,
    // with "Signatures.j" before "Signatures.u".
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "Signatures.json");
    EXPECT_TRUE(names[1].starts_with("Signatures.unreadable-") && names[1].ends_with(".json")) << names[1];

    // A folder where the file should be cannot be read as one: it is moved aside too.
    TempFolder other;
    other.folder("quarrix/Signatures.json/inside");
    SignatureLibrary blocked(other / "quarrix" / "Signatures.json");
    blocked.add(*Signature::typed("Ada", "Script"));
    EXPECT_FALSE(std::filesystem::exists(other / "quarrix" / "Signatures.json" / "inside"));
    // The first library is still alive here, so this passes only if add writes to disk at once and
    // not on destruction.
    EXPECT_EQ(SignatureLibrary(other / "quarrix" / "Signatures.json").signatures().size(), 1u);
}

TEST(PdfEditorSigning, SignModeOpensTheSheetAndPlacingSelectsTheSignature) {
    EditorFixture fixture;
    SignatureLibrary library(std::nullopt);
    editor::PdfEditor& editor = fixture.open("A.pdf", letterPages(1));
    editor.setSignatureLibrary(&library);
    editor.setMode(editor::Mode::Sign);
    EXPECT_TRUE(editor.showingSignatures());
    editor.cancelSignatures();
    EXPECT_EQ(editor.mode(), editor::Mode::Select);
    const auto page = editor.pages()[0];
    // With no signature to place, a click opens the sheet again and leaves the page as it was.
    editor.placeSignature({100, 100}, page);
    EXPECT_TRUE(editor.showingSignatures());
    EXPECT_TRUE(page->annotations.empty());

    library.add(*Signature::drawn({{{0, 0}, {30, 10}}}));
    editor.setMode(editor::Mode::Sign);
    // Entering Sign mode takes up a saved signature without a choice in the sheet.
    EXPECT_TRUE(editor.signature());
    editor.placeSignature({300, 400}, page);
    ASSERT_EQ(page->annotations.size(), 1u);
    EXPECT_EQ(editor.selectedAnnotation(), page->annotations[0]);
    EXPECT_EQ(editor.mode(), editor::Mode::Select);
    EXPECT_EQ(fixture.undo.undoActionName(), "Sign");

    // Unflattened, the signature stays an annotation whose author can be found as /T. The
    // parentheses in it are escaped because they also delimit PDF strings.
    editor.setFlatten(false);
    editor.saveCopy(fixture.folder / "Signed.pdf");
    EXPECT_NE(qdfText(fixture.folder / "Signed.pdf").find("/T (Signature \\(Quarrix\\))"), std::string::npos);
}

}  // namespace
}  // namespace quarrix::testing
