/*
 * Puts text into PDF pages through PdfEditor as text boxes, replaced words, typed signatures and a
 * form field, then checks the marks on the page and the copies saved from it. The tests that save
 * follow one path: open a small PDF, queue the dialog answers before the call that prompts, change
 * the page, set flattening, save a copy and read it back with command line tools. Marks join the
 * page's annotations in the order they are added, and a replacement adds its cover before its box,
 * so the tests find them by index. Two tests start themselves over in a child run that sees a
 * chosen set of fonts.
 */
#include "editor/signature.h"
#include "platform/pdf/pdf_page_raster.h"
#include "editor_fixtures.h"
#include "support/font_setup.h"
#include "support/mini_pdf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace quarrix::testing {
namespace {

using editor::Mode;
using editor::PdfEditor;

// A Letter page in points, with the origin at the bottom left and y growing upwards, so the top
// edge of a rectangle is y plus height.
const pdf::Rect letter{0, 0, 612, 792};

// The point given to textRect is the top left corner of the box. The width limit is what remains
// of the page after a 12 point margin, but at least 60: 612 - 12 - 500 = 100, 612 - 12 - 20 = 580,
// and at x = 580 the remaining 20 is raised to 60.
TEST(PdfEditorText, BoxesHangFromTheirCornerAndStayWithinTheWidthLimit) {
    const std::string longText(400, 'w');
    struct Case {
        double x;
        double width;
    };
    // At x = 500 the box may reach 12 points before the edge; at 580 it keeps 60 points and runs past it.
    for (const Case& test : {Case{500, 100}, Case{580, 60}, Case{20, 580}}) {
        const pdf::Rect rect = PdfEditor::textRect(longText, 16, {test.x, 700}, letter);
        EXPECT_LE(rect.width, test.width) << test.x;
        // A Helvetica "w" at 16 points is 0.722 * 16 = 11.55 wide. With a limit of 100, seven
        // letters make 80.9, rounded up to 81, and 10 more give 91. Eight would give 103, so the
        // result has to lie between 88 and 100.
        EXPECT_GT(rect.width, test.width - 12) << test.x;  // less than one more letter would fit
        EXPECT_DOUBLE_EQ(rect.y + rect.height, 700);
        EXPECT_GT(rect.height, 40);  // wrapped onto several lines
    }
    // One line: measured size rounded up, plus the insets (and 2 points of slack across).
    const pdf::TextBlock block = pdf::layoutText("Hello", std::nullopt, 16, 1000);
    ASSERT_EQ(block.lines.size(), 1u);
    EXPECT_NEAR(block.width, 16 * (0.722 + 0.556 + 0.222 + 0.222 + 0.556), 0.02);  // Helvetica's widths, kept by its stand-in
    const pdf::Rect rect = PdfEditor::textRect("Hello", 16, {100, 700}, letter);
    // The five widths add up to 2.278, times 16 is 36.45, so the box is 37 + 10 = 47 points wide.
    EXPECT_DOUBLE_EQ(rect.width, std::ceil(block.width) + 10);
    EXPECT_DOUBLE_EQ(rect.height, std::ceil(block.height) + 6);
    // At a width of 1000 nothing has to wrap, so the only break is the typed newline.
    EXPECT_EQ(pdf::layoutText("one two\nthree", std::nullopt, 12, 1000).lines, (std::vector<std::string>{"one two", "three"}));
    // At 12 points "one two" takes about 42 of the 50 points and "one two three" about 73, so the
    // break falls before the last word. The space at the break belongs to neither line.
    EXPECT_EQ(pdf::layoutText("one two three", std::nullopt, 12, 50).lines, (std::vector<std::string>{"one two", "three"}));
}

// Follows one box through adding, editing, undoing and emptying, each as a single undo step with
// its own name. The steps build on each other, so their order matters.
TEST(PdfEditorText, AddingChangingAndEmptyingATextBox) {
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("Report.pdf", letterPages(1));
    const auto page = editor.pages()[0];
    editor.setMode(Mode::Text);
    editor.setColor(Mode::Text, {0, 0, 1, 1});
    // The answers are used up one per prompt, in this order: the first addText gets the spaces,
    // the second gets the word, whose outer spaces are trimmed.
    fixture.dialogs.texts = {std::string("   "), std::string("  Hello  ")};
    editor.addText({100, 500}, page);  // only spaces: nothing
    EXPECT_TRUE(page->annotations.empty());
    editor.addText({100, 500}, page);
    // Both calls prompted, also the one that added nothing, so the prompt for the real box is
    // number 1. The size is asserted first because the lines below index into the list.
    ASSERT_EQ(fixture.dialogs.textPrompts.size(), 2u);
    EXPECT_EQ(fixture.dialogs.textPrompts[1].title, "Add text");
    EXPECT_EQ(fixture.dialogs.textPrompts[1].button, "Add");
    ASSERT_EQ(page->annotations.size(), 1u);
    // This handle stays in use to the end of the test: edits change the mark it points to in
    // place, and undoing the deletion must put this same object back on the page, not a copy.
    const auto box = page->annotations[0];
    EXPECT_EQ(box->mark.kind, pdf::MarkKind::FreeText);
    EXPECT_EQ(box->mark.text, "Hello");
    EXPECT_EQ(box->mark.color.blue, 1);
    EXPECT_EQ(editor.selectedAnnotation(), box);
    EXPECT_EQ(fixture.undo.undoActionName(), "Add Text");

    // A longer text keeps the top-left corner and grows downwards.
    const pdf::Rect before = box->mark.bounds;
    // The bounds were copied just above because the edit changes them in place; a reference would
    // compare the new box with itself.
    fixture.dialogs.texts = {std::string("Hello there, this is a much longer text that wraps onto more lines than one")};
    editor.editTextBox(box);
    EXPECT_EQ(fixture.dialogs.textPrompts.back().initial, "Hello");
    EXPECT_EQ(fixture.dialogs.textPrompts.back().button, "Done");
    EXPECT_DOUBLE_EQ(box->mark.bounds.x, before.x);
    // With y growing upwards the top edge is y plus height. Keeping it fixed while the height
    // grows means that y itself has to go down.
    EXPECT_DOUBLE_EQ(box->mark.bounds.y + box->mark.bounds.height, before.y + before.height);
    EXPECT_GT(box->mark.bounds.height, before.height);
    EXPECT_EQ(fixture.undo.undoActionName(), "Edit Text");
    fixture.undo.undo();
    EXPECT_EQ(box->mark.text, "Hello");
    EXPECT_DOUBLE_EQ(box->mark.bounds.height, before.height);

    // Emptying a box deletes it, and the undo step is then named after the deletion rather than
    // the edit. The call goes straight to the editor, without a prompt.
    editor.changeTextBox(box, "");
    EXPECT_TRUE(page->annotations.empty());
    EXPECT_EQ(fixture.undo.undoActionName(), "Delete Text");
    fixture.undo.undo();
    ASSERT_EQ(page->annotations.size(), 1u);
    EXPECT_EQ(page->annotations[0], box);
    EXPECT_EQ(box->mark.text, "Hello");

    // The saved copy shows the text, from its own appearance.
    editor.setFlatten(false);
    // Unflattened, the box is written as an annotation, so its subtype shows up among the file's
    // objects. Flattened, the words are part of the page, where pdftotext finds them.
    editor.saveCopy(fixture.folder / "Boxed.pdf");
    EXPECT_NE(qdfText(fixture.folder / "Boxed.pdf").find("/FreeText"), std::string::npos);
    editor.setFlatten(true);
    editor.saveCopy(fixture.folder / "Flat.pdf");
    EXPECT_NE(pdfTextOf(fixture.folder / "Flat.pdf").find("Hello"), std::string::npos);
}

// A replacement consists of a cover over the old words and a text box with the new ones. Whether
// the old words leave the file depends on flattening, so both kinds of copy are read back.
TEST(PdfEditorText, ReplacingWordsCoversTheFirstPagesLinesAndFlatteningRemovesThem) {
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("Report.pdf", {linesPage({{700, "Keep this"}, {400, "Old words"}}),
                                                    linesPage({{700, "Second page"}})});
    const auto pages = editor.pages();
    // Each selected line is given only as a page and a rectangle, without font size or baseline,
    // so the size and place of the new text have to be worked out from the rectangles.
    editor.setSelection(editor::TextSelection{{{pages[0], {72, 395, 120, 30}}, {pages[1], {72, 695, 150, 30}}},
                                              "Old words\nSecond page"});
    fixture.dialogs.texts = {std::string("New words")};
    editor.editSelectedText();
    EXPECT_EQ(fixture.dialogs.textPrompts.back().initial, "Old words\nSecond page");
    EXPECT_EQ(fixture.dialogs.textPrompts.back().button, "Replace");
    // The selection reaches over two pages, but the cover and the box both go on the first, and
    // the second page stays as it was.
    ASSERT_EQ(pages[0]->annotations.size(), 2u);
    EXPECT_TRUE(pages[1]->annotations.empty());
    const auto& cover = pages[0]->annotations[0]->mark;
    // The cover reaches 1.5 points past the selected line on both sides: 72 - 1.5 = 70.5, and 120
    // + 3 = 123 wide.
    EXPECT_DOUBLE_EQ(cover.bounds.x, 70.5);
    EXPECT_DOUBLE_EQ(cover.bounds.width, 123);
    EXPECT_TRUE(cover.removesCoveredContent);
    const auto& box = pages[0]->annotations[1]->mark;
    EXPECT_EQ(box.text, "New words");
    // Without font information the size is eight tenths of the line's height: 0.8 * 30 = 24.
    EXPECT_DOUBLE_EQ(box.fontSize, 24);  // 30 points high, one line
    EXPECT_EQ(box.color.red, 0);
    // The box starts outside the selected line by the text inset, 4 points across and 3 down, so
    // that the text inside lines up with the old words: 72 - 4 = 68, and the top is 395 + 30 + 3 =
    // 428.
    EXPECT_DOUBLE_EQ(box.bounds.x, 68);
    EXPECT_DOUBLE_EQ(box.bounds.y + box.bounds.height, 428);
    EXPECT_FALSE(editor.hasTextSelection());

    editor.setFlatten(false);
    EXPECT_NE(editor.hint().find("the covered text stays in the file"), std::string::npos);
    // A cover only hides the words. The page's own content is untouched here, so pdftotext still
    // reads them.
    editor.saveCopy(fixture.folder / "Loose.pdf");
    EXPECT_NE(pdfTextOf(fixture.folder / "Loose.pdf").find("Old words"), std::string::npos);
    editor.setFlatten(true);
    editor.saveCopy(fixture.folder / "Flat.pdf");
    const std::string text = pdfTextOf(fixture.folder / "Flat.pdf");
    // Flattening takes out the covered words and leaves the other line of the page alone.
    EXPECT_EQ(text.find("Old words"), std::string::npos) << text;
    EXPECT_NE(text.find("New words"), std::string::npos) << text;
    EXPECT_NE(text.find("Keep this"), std::string::npos) << text;

    fixture.undo.undo();  // cover and box go together
    EXPECT_TRUE(pages[0]->annotations.empty());

    // Without font information: three lines 36 points high in all give 9.6 points; never under 6.
    editor.setSelection(editor::TextSelection{{{pages[0], {72, 600, 100, 12}}, {pages[0], {72, 588, 100, 12}},
                                               {pages[0], {72, 576, 100, 12}}}, "a\nb\nc"});
    // The heights are averaged over the lines: 36 / 3 = 12, and 0.8 * 12 = 9.6.
    EXPECT_NEAR(editor.textReplacement()->fontSize, 9.6, 1e-9);
    editor.setSelection(editor::TextSelection{{{pages[0], {72, 600, 10, 2}}}, "."});
    EXPECT_EQ(editor.textReplacement()->fontSize, 6);
    // An empty replacement leaves only the cover.
    editor.replaceText(*editor.textReplacement(), "  ");
    ASSERT_EQ(pages[0]->annotations.size(), 1u);
    EXPECT_EQ(pages[0]->annotations[0]->mark.kind, pdf::MarkKind::Square);
}

// pdftotext's reading of the text at one place: the words on one line, nothing around them.
std::string lineNear(const std::filesystem::path& file, pdf::Rect area) {
    // Cuts a coordinate down to whole pixels, which at 72 dpi are points. An area with y = 395 and
    // height 30 starts 792 - 395 - 30 = 367 pixels below the top of the page.
    const auto number = [](double value) { return std::to_string(static_cast<int>(value)); };
    // pdftotext crops in pixels at 72 dpi, top-down on a Letter page.
    return commandOutput("pdftotext -layout -x " + number(area.x) + " -y " + number(792 - area.y - area.height) +
                         " -W " + number(area.width) + " -H " + number(area.height) + " " + quoted(file) +
                         " - 2>/dev/null");
}

// Strips what pdftotext puts around a line: the indent of its layout mode, line ends, and the form
// feed that closes a page. Spaces between words stay, so the result can be compared exactly. Text
// of nothing but these characters ends up empty.
std::string trimmedLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\f')) text.pop_back();
    while (!text.empty() && (text.front() == '\n' || text.front() == ' ')) text.erase(text.begin());
    return text;
}

// Saves the editor's copy, flattened or not, in the fixture's folder and checks that it was saved
// without an alert and reads as a sound PDF.
std::filesystem::path checkedCopy(EditorFixture& fixture, PdfEditor& editor, bool flatten) {
    // The name depends only on the flattening, so a second copy of the same kind takes the same
    // path in the fixture's folder.
    const auto copy = fixture.folder / (flatten ? "Flat.pdf" : "Loose.pdf");
    editor.setFlatten(flatten);
    editor.saveCopy(copy);
    // GoogleTest evaluates the streamed message only when the check fails, so front() is not
    // reached while the list is empty.
    EXPECT_TRUE(fixture.dialogs.alerts.empty()) << fixture.dialogs.alerts.front().message;
    EXPECT_NE(qpdfShow("--check", copy).find("No syntax or stream encoding errors"), std::string::npos);
    return copy;
}

// One sample goes through three ways of setting text: a text box, replaced words and typed
// signatures. Each has to read back exactly, with annotations and flattened.
TEST(PdfEditorText, TextBeyondWindowsLatinComesBackFromTheCopyInEmbeddedFaces) {
    // Mixes characters that Windows Latin has (ë, €, the dash, ó) with ones it lacks (Ł, ź and the
    // Cyrillic word), so a one-byte encoding cannot carry the whole line.
    const std::string sample = "Zoë paid 50 € — Łódź Привет";
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("Report.pdf", {linesPage({{700, "Keep this"}, {400, "Monday comes"}})});
    const auto page = editor.pages()[0];
    editor.addTextBox(sample, {72, 600}, page, 14, {0, 0, 0, 1});
    editor.setSelection(editor::TextSelection{{{page, {72, 395, 170, 30}}}, "Monday comes"});
    fixture.dialogs.texts = {sample};
    editor.editSelectedText();
    // Typed signatures in a TrueType and in a CFF-outlined script face.
    for (const auto& [face, y] : {std::pair{"Kristi", 250.0}, std::pair{"KaushanScript-Regular", 120.0}}) {
        const editor::Signature signature = *editor::Signature::typed(sample, face);
        editor.add({signature.annotation(300, {306, y}, {0, 0, 0.5, 1}, page->box)}, page, "Sign");
    }
    // In order: the text box, the cover, the replacement box and the two signatures. The indexes
    // below rely on this.
    ASSERT_EQ(page->annotations.size(), 5u);
    const pdf::Rect boxArea = page->annotations[0]->mark.bounds;
    const pdf::Rect replacedArea = page->annotations[2]->mark.bounds;

    for (const bool flatten : {true, false}) {
        SCOPED_TRACE(flatten ? "flattened" : "annotations");
        const auto copy = checkedCopy(fixture, editor, flatten);
        // Each of the three comes back exactly, in its own place (the replaced words stay under
        // their cover until the copy is flattened).
        std::vector<pdf::Rect> areas{boxArea, page->annotations[3]->mark.bounds, page->annotations[4]->mark.bounds};
        if (flatten) areas.push_back(replacedArea);
        for (const pdf::Rect& area : areas) EXPECT_EQ(trimmedLine(lineNear(copy, area)), sample) << area.x << "," << area.y;
        // The text's fonts are embedded subsets with a Unicode map, the signature's in its
        // script face; no text claims Helvetica.
        const std::string fonts = commandOutput("pdffonts " + quoted(copy) + " 2>&1");
        // An embedded subset is listed as a tag, a plus sign and the font's name. The space after
        // the name keeps a longer name with the same beginning from matching.
        EXPECT_NE(fonts.find("+Kristi "), std::string::npos) << fonts;
        EXPECT_NE(fonts.find("+KaushanScript-Regular "), std::string::npos) << fonts;
        EXPECT_NE(fonts.find("+LiberationSans "), std::string::npos) << fonts;
        std::istringstream rows(fonts);
        for (std::string row; std::getline(rows, row);)
            if (row.find("Identity-H") != std::string::npos) {
                // The three columns say embedded, subset and Unicode map. Rows with an encoding
                // other than Identity-H are not checked.
                EXPECT_NE(row.find("yes yes yes"), std::string::npos) << row;
            }
        const std::string objects = qdfText(copy);
        EXPECT_EQ(objects.find("/Helv "), std::string::npos);
        // This is what "Łódź" would become if the letters outside Windows Latin were replaced by
        // question marks: Ł and ź are lost, ó and d stay.
        EXPECT_EQ(objects.find("?ód?"), std::string::npos);
    }
}

// pdftotext marks a right-to-left line with direction controls; the text itself is what counts.
std::string withoutDirectionMarks(std::string text) {
    // Each of these seven marks takes three bytes in UTF-8, which is why three bytes are erased at
    // every find.
    for (const char* mark : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u200E", "\u200F"})
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.erase(at, 3);
    return text;
}

// The words pdftotext finds on page 1 inside an area, left to right by their position.
std::vector<std::string> wordsLeftToRight(const std::filesystem::path& file, pdf::Rect area) {
    // With -bbox pdftotext writes one element per word, with its box in points measured from the
    // top of the page.
    const std::string xml = commandOutput("pdftotext -bbox -f 1 -l 1 " + quoted(file) + " - 2>/dev/null");
    std::vector<std::pair<double, std::string>> found;
    const std::string open = "<word xMin=\"";
    // Searching on from at + 1 moves past the element just read, also when it was skipped below.
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // An element counts only if all four numbers could be read.
        if (std::sscanf(xml.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x0, &y0, &x1, &y1) != 4)
            continue;
        // The word itself stands between the end of its opening tag and the next "<".
        const size_t start = xml.find('>', at) + 1;
        // Turns the middle of the word into page space: a word from 180 to 196 below the top lies
        // around 792 - 188 = 604. Testing the middle keeps a word whose box is a little taller
        // than the area, while the sides get one point of tolerance.
        const double middleY = 792 - (y0 + y1) / 2;
        if (x0 >= area.x - 1 && x1 <= area.x + area.width + 1 && middleY >= area.y && middleY <= area.y + area.height)
            found.push_back({x0, withoutDirectionMarks(xml.substr(start, xml.find('<', start) - start))});
    }
    // The pairs sort by their left edge first, which gives the order on the page whatever order
    // pdftotext listed them in.
    std::sort(found.begin(), found.end());
    std::vector<std::string> words;
    for (auto& [x, word] : found) words.push_back(std::move(word));
    return words;
}

// Checks the text in two ways: read as a line it must come back in typed order, and by position
// its words must stand on the page from right to left. Neither check alone would show both.
TEST(PdfEditorText, RightToLeftTextReadsInTypedOrderFromTheCopy) {
    struct Case {
        const char* name;
        std::string text;
        // Its words as drawn, left to right on the page, each word's letters left to right too
        // (so pdftotext -bbox lists them): the last word typed on the left, its last letter first.
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {"Arabic", "مرحبا بالعالم", {"ملاعلاب", "ابحرم"}},
        {"Hebrew", "שלום עולם", {"םלוע", "םולש"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EditorFixture fixture;
        PdfEditor& editor = fixture.open("Report.pdf", {linesPage({{700, "Keep this"}, {400, "Old words"}})});
        // Kept to show at the end that saving the copies left the opened file untouched, byte for
        // byte.
        const std::string sourceBytes = readFile(fixture.folder / "Report.pdf");
        const auto page = editor.pages()[0];
        editor.addTextBox(test.text, {72, 600}, page, 16, {0, 0, 0, 1});
        editor.setSelection(editor::TextSelection{{{page, {72, 395, 120, 30}}}, "Old words"});
        fixture.dialogs.texts = {test.text};
        editor.editSelectedText();
        const editor::Signature signature = *editor::Signature::typed(test.text, "Kristi");
        editor.add({signature.annotation(200, {306, 200}, {0, 0, 0.5, 1}, page->box)}, page, "Sign");
        ASSERT_EQ(page->annotations.size(), 4u);
        // Index 1 is left out because it is the cover. What remains is the text box, the
        // replacement box and the signature, so the replacement is number 1 in this list.
        const std::vector<pdf::Rect> areas{page->annotations[0]->mark.bounds, page->annotations[2]->mark.bounds,
                                           page->annotations[3]->mark.bounds};
        for (const bool flatten : {true, false}) {
            SCOPED_TRACE(flatten ? "flattened" : "annotations");
            const auto copy = fixture.folder / (flatten ? "Flat.pdf" : "Loose.pdf");
            editor.setFlatten(flatten);
            editor.saveCopy(copy);
            ASSERT_TRUE(fixture.dialogs.alerts.empty()) << fixture.dialogs.alerts.front().message;
            EXPECT_NE(qpdfShow("--check", copy).find("No syntax or stream encoding errors"), std::string::npos);
            for (size_t i = 0; i < areas.size(); ++i) {
                if (i == 1 && !flatten) continue;  // the replaced words stay under their cover
                EXPECT_EQ(withoutDirectionMarks(trimmedLine(lineNear(copy, areas[i]))), test.text) << i;
                EXPECT_EQ(wordsLeftToRight(copy, areas[i]), test.drawn) << i;
            }
        }
        EXPECT_EQ(readFile(fixture.folder / "Report.pdf"), sourceBytes);

        // Opened again, the flattened copy's words select in the order they were typed.
        EditorFixture reopened;
        // The flattened copy was saved in the first round of the loop and the second round wrote
        // to another name, so it is still there. It opens in a fixture of its own, with none of
        // the earlier marks.
        std::filesystem::copy_file(fixture.folder / "Flat.pdf", reopened.folder / "Flat.pdf");
        PdfEditor& again = reopened.open(reopened.folder / "Flat.pdf");
        const pdf::Rect& box = areas[0];
        // Drags from the top left corner of the box to its bottom right corner.
        const auto selection =
            again.selectText(again.pages()[0], {box.x, box.y + box.height}, again.pages()[0], {box.x + box.width, box.y});
        EXPECT_EQ(selection.text, test.text);
    }
}

TEST(PdfEditorText, ACharacterNoFaceHasFailsTheSaveAndWritesNothing) {
    // Run where fontconfig knows only the standard faces, none of which has Chinese.
    if (fontSetupName().empty()) {
        // Without a font setup name this is the outer run: it starts a child with the name and the
        // font files set, and takes the child's exit status as the result. The child finds the
        // name and goes on to the test proper.
        const ChildRun run = runInFontSetup("standard faces", standardFaceFiles());
        EXPECT_EQ(run.status, 0) << run.output;
        return;
    }
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("Report.pdf", letterPages(1));
    editor.addTextBox("Plain and 漢字", {72, 600}, editor.pages()[0], 14, {0, 0, 0, 1});
    editor.saveCopy(fixture.folder / "Copy.pdf");
    // Two characters are missing, 漢 and 字, but there is a single alert, and it names the first of
    // them with its code point.
    ASSERT_EQ(fixture.dialogs.alerts.size(), 1u);
    EXPECT_NE(fixture.dialogs.alerts[0].message.find("“漢” (U+6F22)"), std::string::npos) << fixture.dialogs.alerts[0].message;
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "Copy.pdf"));
    // The failed save must not count as one, so the editor still reports unsaved changes.
    EXPECT_TRUE(editor.isDirty());
}

// The share of the inked pixels of a page area (page space), as poppler and as MuPDF draw it at
// 144 dpi, that the other reader inks too, give or take a pixel of anti-aliasing: a face whose
// glyphs the two readers look up differently draws different shapes.
double sharedInk(const std::filesystem::path& file, const std::filesystem::path& folder, pdf::Rect area) {
    // At 144 dpi a point is two pixels, so a Letter page is 2 * 612 = 1224 pixels wide.
    commandOutput("pdftoppm -r 144 -gray -singlefile " + quoted(file) + " " + quoted(folder / "poppler"));
    commandOutput("mutool draw -q -r 144 -c gray -o " + quoted(folder / "mupdf.pgm") + " " + quoted(file) + " 1 2>&1");
    const GreyPicture poppler = readPgm(folder / "poppler.pgm");
    const GreyPicture mupdf = readPgm(folder / "mupdf.pgm");
    // A picture of another width, for example after a tool failed, gives 0 and so fails the
    // caller's check. The pixel lookups below use 1224 as the length of a row and depend on this.
    if (poppler.width != 1224 || mupdf.width != 1224) return 0;
    const auto isInked = [](const GreyPicture& picture, int x, int y) {
        return y >= 0 && y < picture.height && picture.pixels[size_t(y) * 1224 + size_t(x)] < 128;
    };
    // Looks at the pixel and its eight neighbours, which allows for edges that the two readers
    // round differently.
    const auto isNearInk = [&](const GreyPicture& picture, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (isInked(picture, x + dx, y + dy)) return true;
        return false;
    };
    int inked = 0, shared = 0;
    // Page space turned into pixel rows from the top: an area at y = 700 with height 20 covers
    // rows 2 * (792 - 720) = 144 up to 184.
    for (int y = int(2 * (792 - area.y - area.height)); y < int(2 * (792 - area.y)); ++y)
        for (int x = int(2 * area.x); x < int(2 * (area.x + area.width)); ++x) {
            // Counts in both directions, so ink that only one reader draws lowers the share
            // whichever reader it is. With 100 pixels in one and 150 in the other, of which 100
            // match each way, the share is 200 / 250 = 0.8.
            for (const auto& [one, other] : {std::pair{&poppler, &mupdf}, std::pair{&mupdf, &poppler}}) {
                if (!isInked(*one, x, y)) continue;
                ++inked;
                shared += isNearInk(*other, x, y);
            }
        }
    // Fewer than 80 inked pixels count as no match: a nearly blank area proves nothing, and a
    // blank one would divide by zero.
    return inked < 80 ? 0 : double(shared) / inked;
}

TEST(PdfEditorText, ChineseAndJapaneseAreSetInAnInstalledCjkFaceEmbeddedAsASubset) {
    // A text box, a typed signature and a form field, where the one CJK face fontconfig knows is a
    // TrueType file of its own, or a face of an OpenType collection with CFF outlines.
    struct Case {
        const char* name;
        const char* face;  // the installed face's PostScript name
        const char* embedded;  // how the copy's font names begin
    };
    const Case cases[] = {
        {"TrueType file", "DroidSansFallback", "DroidSansFallback"},
        {"CFF collection", "NotoSansCJKsc-Regular", "NotoSansCJK"},
    };
    // The outer run starts one child per row. Each gets the standard faces plus that row's font
    // file, so only one CJK face can be picked, and the row's name tells the child which case it
    // is.
    if (fontSetupName().empty()) {
        for (const Case& row : cases) {
            const auto face = pdf::installedFace(row.face);
            ASSERT_TRUE(face) << row.face << " comes with packaging/debian-packages.txt";
            // A fresh list for each row; a shared one would still hold the first row's face in the
            // second run.
            std::vector<std::filesystem::path> fonts = standardFaceFiles();
            fonts.push_back(face->file);
            const ChildRun run = runInFontSetup(row.name, fonts);
            EXPECT_EQ(run.status, 0) << row.name << ":\n" << run.output;
        }
        return;
    }
    // The setup name is the name of a row, as passed above, so the search has to find one.
    const Case& row = *std::find_if(std::begin(cases), std::end(cases), [](const Case& one) { return one.name == fontSetupName(); });
    const std::string boxed = "中文 and 日本語";
    const std::string name = "王小明";
    const std::string typed = "北京市";
    EditorFixture fixture;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the editor opens it.
    std::ofstream(fixture.folder / "Order.pdf", std::ios::binary) << formPdf();
    PdfEditor& editor = fixture.open(fixture.folder / "Order.pdf");
    const auto page = editor.pages()[0];
    editor.addTextBox(boxed, {72, 500}, page, 16, {0, 0, 0, 1});
    const editor::Signature signature = *editor::Signature::typed(name, "Kristi");
    editor.add({signature.annotation(150, {400, 300}, {0, 0, 0.5, 1}, page->box)}, page, "Sign");
    for (const auto& field : editor.formFields())
        if (field->widget.name == "name") editor.setFieldText(field, typed);
    editor.checkFormChanges();
    // The text box and the signature give their own bounds; the form field's rectangle is written
    // out. The order matches the texts checked below.
    const std::vector<pdf::Rect> areas{page->annotations[0]->mark.bounds, page->annotations[1]->mark.bounds,
                                       {100, 700, 200, 20}};
    for (const bool flatten : {false, true}) {
        SCOPED_TRACE(flatten ? "flattened" : "annotations");
        const auto copy = checkedCopy(fixture, editor, flatten);
        const std::vector<std::string> texts{boxed, name, typed};
        for (size_t i = 0; i < areas.size(); ++i) {
            EXPECT_EQ(trimmedLine(lineNear(copy, areas[i])), texts[i]) << i;
            // Reading back the right text only shows that the Unicode map is right. Comparing the
            // drawings shows that the glyphs are the same in both readers as well.
            EXPECT_GT(sharedInk(copy, fixture.folder.path(), areas[i]), 0.9) << i;
        }
        // The face is embedded cut down to the glyphs used: the whole of it is megabytes.
        const std::string fonts = commandOutput("pdffonts " + quoted(copy) + " 2>&1");
        const size_t at = fonts.find(std::string("+") + row.embedded);
        // Has to stop the test here: cutting the row out of the listing with a position that was
        // not found would throw.
        ASSERT_NE(at, std::string::npos) << fonts;
        const std::string line = fonts.substr(at, fonts.find('\n', at) - at);
        EXPECT_NE(line.find("yes yes yes"), std::string::npos) << line;
        EXPECT_LT(std::filesystem::file_size(copy), 400'000u);
    }
}

// One Letter page reading "Monday here" at 18 points on the baseline y = 400, set in an embedded
// TrueType face (Kristi, a small one that has no Cyrillic).
std::filesystem::path embeddedFontPdf(const std::filesystem::path& file) {
    // Reads the font file as raw bytes; they go into the PDF unchanged as object 7.
    std::ifstream stream("/usr/share/fonts/truetype/kristi/Kristi.ttf", std::ios::binary);
    const std::string font((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    const std::string content = "BT /K 18 Tf 72 400 Td (Monday here) Tj ET";
    // The objects are numbered by their place in this list, starting at 1, and the references
    // depend on it: 4 is the page's content, 5 the font, 6 its descriptor and 7 the font file. An
    // object added in between would shift the numbers after it.
    std::ofstream(file, std::ios::binary) << pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /K 5 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /TrueType /BaseFont /Kristi /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>",
        "<< /Type /FontDescriptor /FontName /Kristi /Flags 32 /FontBBox [0 -300 1000 900] /ItalicAngle 0 /Ascent 900 "
        "/Descent -300 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>",
        "<< /Length " + std::to_string(font.size()) + " /Length1 " + std::to_string(font.size()) + " >>\nstream\n" +
            font + "\nendstream",
    });
    return file;
}

// Here the selection carries the size, the baseline and the font of the old words, so nothing is
// estimated from the line's height. The new words use the page's own font if it has every
// character, otherwise no face is set on the mark.
TEST(PdfEditorText, ReplacedWordsTakeTheSelectionsSizeBaselineAndEmbeddedFont) {
    if (!std::filesystem::exists("/usr/share/fonts/truetype/kristi/Kristi.ttf")) GTEST_SKIP() << "fonts-kristi missing";
    EditorFixture fixture;
    PdfEditor& editor = fixture.open(embeddedFontPdf(fixture.folder / "Week.pdf"));
    const auto page = editor.pages()[0];
    // The word as the page view selects it: its glyphs as the rasterizer reads them.
    pdf::PageRasterizer rasterizer;
    const pdf::PageContent content = rasterizer.content({fixture.folder / "Week.pdf", "", 0});
    ASSERT_EQ(content.lines.size(), 1u);
    const pdf::Glyph& first = content.lines[0].glyphs[0];
    ASSERT_GE(first.font, 0);
    EXPECT_EQ(content.fonts[size_t(first.font)].name, "Kristi");
    EXPECT_NEAR(first.size, 18, 1e-3);
    EXPECT_NEAR(first.originY, 400, 1e-3);
    pdf::Rect word = first.bounds;
    // Widens the first letter's box to the right edge of the sixth, the "y" of "Monday". Left
    // edge, bottom and height stay those of the "M".
    for (size_t i = 1; i < 6; ++i) {
        const pdf::Rect& box = content.lines[0].glyphs[i].bounds;
        word.width = box.x + box.width - word.x;
    }
    const editor::SelectionLine line{page, word, first.size, pdf::Point{first.originX, first.originY},
                                     content.fonts[size_t(first.font)]};

    struct Case {
        const char* text;
        bool inOwnFace;  // Kristi has every character
    };
    for (const Case& test : {Case{"Friday", true}, Case{"Пятница", false}}) {
        SCOPED_TRACE(test.text);
        // The selection is set again in each round, because the replacement is worked out from the
        // current one.
        editor.setSelection(editor::TextSelection{{line}, "Monday"});
        editor.replaceText(*editor.textReplacement(), test.text);
        const pdf::Mark& box = page->annotations.back()->mark;
        // The selection's own size is used, not eight tenths of the height of the line.
        EXPECT_DOUBLE_EQ(box.fontSize, 18);
        // The first baseline lies where the old one did, the text starting where the word did.
        EXPECT_NEAR(box.bounds.y + box.bounds.height - pdf::textInset.height - pdf::firstBaselineDepth(18), 400, 1e-6);
        EXPECT_NEAR(box.bounds.x + pdf::textInset.width, 72, 1e-3);
        EXPECT_EQ(box.face.has_value(), test.inOwnFace);

        editor.setFlatten(true);
        const auto copy = fixture.folder / (std::string(test.inOwnFace ? "Own" : "Standard") + ".pdf");
        editor.saveCopy(copy);
        ASSERT_TRUE(fixture.dialogs.alerts.empty());
        const std::string text = pdfTextOf(copy);
        EXPECT_NE(text.find(test.text), std::string::npos) << text;
        // The rest of the line is not under the cover, so it must survive the flattening that
        // removes the old word.
        EXPECT_NE(text.find("here"), std::string::npos) << text;
        EXPECT_EQ(text.find("Monday"), std::string::npos) << text;
        const std::string fonts = commandOutput("pdffonts " + quoted(copy) + " 2>&1");
        EXPECT_EQ(fonts.find("+Kristi") != std::string::npos, test.inOwnFace) << fonts;
        // Takes cover and box away together, so the next round starts from the page as it was
        // opened.
        fixture.undo.undo();
    }
}

// A Letter page that LibreOffice wrote: "Brass table lamp" in 14 pt Liberation Serif, embedded
// as LibreOffice does it, a TrueType subset whose character map knows only its own codes.
std::optional<std::filesystem::path> libreOfficeSerifPdf(const TempFolder& folder) {
    // No result means that the caller skips its test; a machine without LibreOffice does not count
    // as a failure.
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) return std::nullopt;
    const std::string document = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'"/></office:font-face-decls>
<office:automatic-styles><style:style style:name="P1" style:family="paragraph">
<style:text-properties style:font-name="Liberation Serif" fo:font-size="14pt"/></style:style></office:automatic-styles>
<office:body><office:text><text:p text:style-name="P1">Brass table lamp</text:p></office:text></office:body>
</office:document>)";
    // The conversion works in a subfolder because its output has the same name as the copy the
    // test puts into the folder itself. The LibreOffice profile lies in the temporary folder too,
    // apart from the user's own.
    std::filesystem::create_directories(folder / "source");
    std::ofstream(folder / "source" / "Lamp.fodt", std::ios::binary) << document;
    // LibreOffice's first start on a fresh profile is slow on a busy machine.
    commandOutput("timeout 300 soffice -env:UserInstallation=file://" + (folder / "profile").string() +
                  " --headless --norestore --convert-to pdf --outdir " + quoted(folder / "source") + " " +
                  quoted(folder / "source" / "Lamp.fodt") + " 2>&1");
    const auto file = folder / "source" / "Lamp.pdf";
    // Success is judged by the output file, not by the exit status of the command.
    if (!std::filesystem::exists(file)) return std::nullopt;
    return file;
}

TEST(PdfEditorText, ReplacedWordsInALibreOfficeExportKeepItsSerif) {
    EditorFixture fixture;
    const auto made = libreOfficeSerifPdf(fixture.folder);
    if (!made) GTEST_SKIP() << "LibreOffice (soffice) is not installed or could not convert";
    const auto source = fixture.folder / "Lamp.pdf";
    std::filesystem::copy_file(*made, source);
    const std::string sourceBytes = readFile(source);
    // Makes sure the export really embeds a subset of the serif face; otherwise the checks below
    // would be about something else.
    ASSERT_NE(commandOutput("pdffonts " + quoted(source)).find("+LiberationSerif "), std::string::npos);
    PdfEditor& editor = fixture.open(source);
    const auto page = editor.pages()[0];
    pdf::PageRasterizer rasterizer;
    const pdf::PageContent content = rasterizer.content({source, "", 0});
    ASSERT_FALSE(content.lines.empty());
    const auto& glyphs = content.lines[0].glyphs;
    // "Brass" has five letters, and glyph 4 is read below as the last of them.
    ASSERT_GE(glyphs.size(), 5u);
    const pdf::Glyph& first = glyphs[0];
    ASSERT_GE(first.font, 0);
    pdf::Rect word = first.bounds;
    word.width = glyphs[4].bounds.x + glyphs[4].bounds.width - word.x;
    const editor::SelectionLine line{page, word, first.size, pdf::Point{first.originX, first.originY},
                                     content.fonts[size_t(first.font)]};

    struct Case {
        const char* text;
        bool inSubset;  // every letter is one the page already draws
    };
    // The letters of "Bass" all occur in "Brass table lamp". "Zebra" fails on its "Z" alone, and
    // one missing letter is enough to change the face for the whole word.
    for (const Case& test : {Case{"Bass", true}, Case{"Zebra", false}}) {
        SCOPED_TRACE(test.text);
        editor.setSelection(editor::TextSelection{{line}, "Brass"});
        editor.replaceText(*editor.textReplacement(), test.text);
        const pdf::Mark& box = page->annotations.back()->mark;
        ASSERT_TRUE(box.face.has_value());
        // The page's own subset where it has the letters, else the installed face of its family.
        EXPECT_EQ(box.face->program != nullptr, test.inSubset);
        if (!test.inSubset) EXPECT_EQ(box.face->name, "LiberationSerif");

        editor.setFlatten(true);
        const auto copy = fixture.folder / (std::string(test.text) + ".pdf");
        editor.saveCopy(copy);
        ASSERT_TRUE(fixture.dialogs.alerts.empty()) << fixture.dialogs.alerts.front().message;
        const std::string text = pdfTextOf(copy);
        // The new word has to read as part of the old line, directly before the words that were
        // left alone.
        EXPECT_NE(text.find(std::string(test.text) + " table lamp"), std::string::npos) << text;
        const std::string fonts = commandOutput("pdffonts " + quoted(copy) + " 2>&1");
        EXPECT_EQ(fonts.find("LiberationSans"), std::string::npos) << fonts;
        EXPECT_NE(fonts.find("+LiberationSerif "), std::string::npos) << fonts;
        fixture.undo.undo();
    }
    EXPECT_EQ(readFile(source), sourceBytes);
}

// Times-Bold is one of the standard PDF fonts, so the page can name it without embedding it. There
// is no font program to reuse, only a description, and the replacement face is chosen by that.
TEST(PdfEditorText, ReplacedWordsInAFontThePageDoesNotEmbedTakeTheClosestInstalledFace) {
    EditorFixture fixture;
    const auto source = fixture.folder / "Times.pdf";
    const std::string content = "BT /T 18 Tf 72 400 Td (Brass table) Tj ET";
    std::ofstream(source, std::ios::binary) << pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /T 5 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold /Encoding /WinAnsiEncoding >>",
    });
    PdfEditor& editor = fixture.open(source);
    const auto page = editor.pages()[0];
    pdf::PageRasterizer rasterizer;
    const pdf::PageContent read = rasterizer.content({source, "", 0});
    ASSERT_EQ(read.lines.size(), 1u);
    const pdf::Glyph& first = read.lines[0].glyphs[0];
    ASSERT_GE(first.font, 0);
    // Refers into the page content read above, which therefore has to stay alive while the
    // selection is built.
    const pdf::FontFace& described = read.fonts[size_t(first.font)];
    // Confirms the starting point: the page's font cannot be embedded, but it is recognised as
    // serif and bold, which is what the choice goes by.
    EXPECT_FALSE(described.canBeEmbedded());
    EXPECT_TRUE(described.isSerif && described.isBold);
    pdf::Rect word = first.bounds;
    word.width = read.lines[0].glyphs[4].bounds.x + read.lines[0].glyphs[4].bounds.width - word.x;
    editor.setSelection(editor::TextSelection{{{page, word, first.size, pdf::Point{first.originX, first.originY}, described}},
                                              "Brass"});
    editor.replaceText(*editor.textReplacement(), "Bass");
    const pdf::Mark& box = page->annotations.back()->mark;
    // A bold serif that is installed, not the sans the text boxes use.
    ASSERT_TRUE(box.face.has_value());
    EXPECT_TRUE(box.face->canBeEmbedded());
    EXPECT_NE(box.face->name.find("Bold"), std::string::npos) << box.face->name;
    // Which face is closest depends on what is installed, so the name may contain either word, as
    // in LiberationSerif or NimbusRoman.
    EXPECT_TRUE(box.face->name.find("Serif") != std::string::npos || box.face->name.find("Roman") != std::string::npos)
        << box.face->name;
    editor.setFlatten(true);
    editor.saveCopy(fixture.folder / "Copy.pdf");
    ASSERT_TRUE(fixture.dialogs.alerts.empty()) << fixture.dialogs.alerts.front().message;
    EXPECT_NE(pdfTextOf(fixture.folder / "Copy.pdf").find("Bass table"), std::string::npos);
    // The face chosen for the mark must be the one embedded in the copy as a subset, under exactly
    // that name.
    EXPECT_NE(commandOutput("pdffonts " + quoted(fixture.folder / "Copy.pdf")).find("+" + box.face->name + " "),
              std::string::npos);
}

}  // namespace
}  // namespace quarrix::testing
