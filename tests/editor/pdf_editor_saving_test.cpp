/*
 * Opens PDFs in a temporary folder, edits them through `PdfEditor`, saves copies and judges the
 * written files from outside: by their bytes, by qpdf's report, by extracted text or by one
 * rendered pixel. The fixture's `dialogs` object stands in for the user, supplying queued
 * passwords and a Save As target and collecting the alerts that the tests count. Edits need a page
 * from `editor.pages()`, and the save options must be set before the save they are meant to
 * affect.
 */
#include "editor_fixtures.h"
#include "support/mini_pdf.h"

#include <gtest/gtest.h>


namespace quarrix::testing {
namespace {

using editor::Mode;
using editor::PdfEditor;

// The colour of one pixel of page 1 rendered at 72 dpi (x, y from the top left).
std::array<int, 3> pixelAt(const std::filesystem::path& pdf, int x, int y, const TempFolder& folder) {
    const auto prefix = folder / "render";
    // `-singlefile` keeps pdftoppm from adding a page number, so the output is exactly the prefix
    // plus ".ppm".
    commandOutput("pdftoppm -r 72 -f 1 -l 1 -singlefile -x " + std::to_string(x) + " -y " + std::to_string(y) +
                  " -W 1 -H 1 " + quoted(pdf) + " " + quoted(prefix));
    const std::string ppm = readFile(prefix.string() + ".ppm");
    // Without a picture the result is -1 in each channel, a value no real pixel can have.
    if (ppm.size() < 3) return {-1, -1, -1};
    // The PPM header is text of varying length, but a single 8-bit pixel is the last three bytes,
    // so counting from the end avoids parsing it.
    const auto* end = reinterpret_cast<const unsigned char*>(ppm.data() + ppm.size());
    return {end[-3], end[-2], end[-1]};
}

TEST(PdfEditorSaving, CopiesGetFreeEditedNamesAndLaterSavesReplaceThem) {
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("Report.pdf", letterPages(2));
    const std::string original = readFile(fixture.folder / "Report.pdf");
    editor.addShape({100, 100, 50, 50}, editor.pages()[0]);
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(editor.savedURL(), fixture.folder / "Report-edited.pdf");
    EXPECT_FALSE(editor.isDirty());
    const auto firstSize = editor.savedSize();

    // A second shape changes the content, so a differing size shows that the same file was really
    // rewritten.
    editor.addShape({200, 200, 50, 50}, editor.pages()[1]);
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(editor.savedURL(), fixture.folder / "Report-edited.pdf");
    EXPECT_NE(editor.savedSize(), firstSize);

    // A new editor on the same source has no copy of its own yet. It must not take over the
    // existing "Report-edited.pdf", so the name gets a number.
    PdfEditor& other = fixture.open(fixture.folder / "Report.pdf");
    ASSERT_TRUE(other.save());
    EXPECT_EQ(other.savedURL(), fixture.folder / "Report-edited 2.pdf");
    EXPECT_EQ(readFile(fixture.folder / "Report.pdf"), original);
    EXPECT_EQ(qpdfShow("--check", *other.savedURL()).find("ERROR"), std::string::npos);
}

TEST(PdfEditorSaving, SaveAsRefusesTheOpenedFileUnderAnyName) {
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("Report.pdf", letterPages(1));
    const auto source = fixture.folder / "Report.pdf";
    const std::string original = readFile(source);
    // The links have other paths but lead to the same file, and a hard link cannot be told apart
    // by resolving paths.
    std::filesystem::create_symlink(source, fixture.folder / "Link.pdf");
    std::filesystem::create_hard_link(source, fixture.folder / "Hard.pdf");
    editor.addShape({10, 10, 20, 20}, editor.pages()[0]);
    const auto roundabout = fixture.folder / ".." / fixture.folder.path().filename() / "Report.pdf";
    for (const auto& target : {source, fixture.folder / "Link.pdf", fixture.folder / "Hard.pdf", roundabout}) {
        // Cleared for each target, so the single alert counted below belongs to this attempt.
        fixture.dialogs.alerts.clear();
        editor.saveCopy(target);
        ASSERT_EQ(fixture.dialogs.alerts.size(), 1u) << target;
        EXPECT_EQ(fixture.dialogs.alerts[0].message, "Choose a different name");
    }
    EXPECT_EQ(readFile(source), original);
    EXPECT_TRUE(editor.isDirty());

    fixture.dialogs.alerts.clear();
    fixture.dialogs.saveAs = fixture.folder / "New name.pdf";
    editor.saveAs();
    EXPECT_TRUE(fixture.dialogs.alerts.empty());
    EXPECT_EQ(editor.savedURL(), fixture.folder / "New name.pdf");
}

TEST(PdfEditorSaving, AFailedWriteLeavesNothingAndKeepsTheState) {
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("Report.pdf", letterPages(1));
    editor.addShape({10, 10, 20, 20}, editor.pages()[0]);
    // A file stands where the copy's folder should be.
    const auto blocker = fixture.folder.file("Blocker", "x");
    // Taken after the blocker exists, so any difference later comes from the failed save, such as
    // a leftover temporary file.
    const auto before = fixture.folder.entries();
    editor.saveCopy(blocker / "Copy.pdf");
    ASSERT_EQ(fixture.dialogs.alerts.size(), 1u);
    EXPECT_EQ(fixture.folder.entries(), before);
    EXPECT_TRUE(editor.isDirty());
    EXPECT_FALSE(editor.savedURL());
}

TEST(PdfEditorSaving, FlattenBurnsMarksInAndRemovesWhitedOutText) {
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("Report.pdf", {linesPage({{700, "Keep this"}, {400, "Secret words"}})});
    const auto page = editor.pages()[0];
    editor.setMode(Mode::WhiteOut);
    // The cover spans y 390 to 430: it takes in the line at 400 and leaves the one at 700 alone.
    editor.addShape({60, 390, 300, 40}, page);
    editor.setMode(Mode::Rectangle);
    editor.setColor(Mode::Rectangle, {0, 0, 1, 1});
    editor.setLineWidth(10);
    editor.addShape({300, 100, 100, 100}, page);

    // The same marks are saved both ways. Unflattened, they stay annotations and the covered words
    // can still be extracted.
    editor.setFlatten(false);
    editor.saveCopy(fixture.folder / "Loose.pdf");
    EXPECT_NE(qdfText(fixture.folder / "Loose.pdf").find("/Annots"), std::string::npos);
    EXPECT_NE(pdfTextOf(fixture.folder / "Loose.pdf").find("Secret"), std::string::npos);

    editor.setFlatten(true);
    editor.saveCopy(fixture.folder / "Flat.pdf");
    const auto flat = fixture.folder / "Flat.pdf";
    EXPECT_EQ(qdfText(flat).find("/Annots"), std::string::npos);
    const std::string text = pdfTextOf(flat);
    EXPECT_EQ(text.find("Secret"), std::string::npos) << text;
    EXPECT_NE(text.find("Keep this"), std::string::npos) << text;
    // The box's left border (x 300…310 from the left, y 792−150 from the top) is drawn blue.
    const auto border = pixelAt(flat, 304, 792 - 150, fixture.folder);
    EXPECT_LT(border[0], 60);
    EXPECT_GT(border[2], 200);
    EXPECT_EQ(qpdfShow("--check", flat).find("ERROR"), std::string::npos);
}

TEST(PdfEditorSaving, ProtectedFilesOpenThroughThePromptAndKeepOrDropThePassword) {
    EditorFixture fixture;
    const auto plain = fixture.folder / "plain.pdf";
    writePdf(plain, letterPages(2));
    const auto locked = fixture.folder / "Locked.pdf";
    commandOutput("qpdf --encrypt secret secret 256 -- " + quoted(plain) + " " + quoted(locked));

    // Answers are used in order: the first is refused and the second opens the file, hence two
    // requests.
    fixture.dialogs.passwords = {std::string("wrong"), std::string("secret")};
    PdfEditor& editor = fixture.open(locked);
    ASSERT_TRUE(fixture.editor);
    EXPECT_EQ(fixture.dialogs.passwordRequests.size(), 2u);
    EXPECT_TRUE(editor.isProtected());
    editor.addShape({10, 10, 20, 20}, editor.pages()[0]);

    editor.saveCopy(fixture.folder / "Kept.pdf");
    const std::string kept = qpdfShow("--password=secret --show-encryption", fixture.folder / "Kept.pdf");
    // Revision 6 is the 256-bit AES scheme, so the copy keeps the strength of the source as well
    // as its password.
    EXPECT_NE(kept.find("R = 6"), std::string::npos) << kept;
    EXPECT_NE(pdfTextOf(fixture.folder / "Kept.pdf", "secret").find("Page 1"), std::string::npos);

    editor.setKeepPassword(false);
    editor.saveCopy(fixture.folder / "Open.pdf");
    EXPECT_NE(qpdfShow("--show-encryption", fixture.folder / "Open.pdf").find("not encrypted"), std::string::npos);

    // No password is queued here. Giving up at the prompt must leave no editor, and it is not
    // reported as an error.
    EditorFixture cancelled;
    cancelled.tryOpen(locked);
    EXPECT_FALSE(cancelled.editor);
    EXPECT_TRUE(cancelled.dialogs.alerts.empty());
}

TEST(PdfEditorSaving, CompressShrinksSharpPicturesAndKeepsThePassword) {
    EditorFixture fixture;
    MiniPage page{200, 200};
    page.picture = {1200, 1200, std::vector<std::uint8_t>(1200 * 1200)};
    // Grain Flate cannot squeeze, shown at 432 dpi: well above the screen resolution.
    std::uint32_t seed = 1;
    // Unsigned arithmetic wraps at 32 bits, and the top byte is taken because the low bits of such
    // a generator repeat quickly. The fixed seed gives the same picture on each run: the first
    // state is 1015568748, which yields 60.
    for (auto& pixel : page.picture.pixels) pixel = static_cast<std::uint8_t>((seed = seed * 1664525 + 1013904223) >> 24);
    const auto plain = fixture.folder / "plain.pdf";
    writeMiniPdf(plain, {page});
    const auto locked = fixture.folder / "Scan.pdf";
    commandOutput("qpdf --encrypt secret secret 256 -- " + quoted(plain) + " " + quoted(locked));
    fixture.dialogs.passwords = {std::string("secret")};
    PdfEditor& editor = fixture.open(locked);
    ASSERT_TRUE(fixture.editor);

    // The uncompressed copy comes from the same editor, so the sizes differ by the compression
    // setting alone.
    editor.setCompress(false);
    editor.saveCopy(fixture.folder / "Full.pdf");
    editor.setCompress(true);
    editor.saveCopy(fixture.folder / "Small.pdf");
    // The streamed message is evaluated only when the assertion fails, and then there is an alert
    // at index 0.
    ASSERT_TRUE(fixture.dialogs.alerts.empty()) << fixture.dialogs.alerts[0].message;
    EXPECT_LT(std::filesystem::file_size(fixture.folder / "Small.pdf"), std::filesystem::file_size(fixture.folder / "Full.pdf") / 2);
    EXPECT_NE(qpdfShow("--password=secret --show-encryption", fixture.folder / "Small.pdf").find("R = 6"), std::string::npos);
}

}  // namespace
}  // namespace quarrix::testing
