// The editor window with its sheets connected to the model: form fields filled in place and
// saved, text boxes added through the text popover, and signatures chosen in the sheet and placed.
#include "editor/window/editor_window_scene.h"

#include "editor/window/signature_pad.h"
#include "editor/window/signature_sheet.h"
#include "editor/window/text_popover.h"

#include "look/styled_button.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>

#include <fstream>

namespace quarrix {
namespace {

using testing::EditorScene;
using testing::Pointer;

std::filesystem::path writeForm(EditorScene& scene) {
    const auto file = scene.folder.path() / "order.pdf";
    // The stream is a temporary that ends with this statement, so the file is flushed and closed
    // before anyone opens it. Binary mode keeps the bytes as they are, which the offsets inside a
    // PDF depend on.
    std::ofstream(file, std::ios::binary) << testing::formPdf();
    return file;
}

// Finds the nth widget of that name, counting from 0, or null if there are fewer. The countdown
// runs just on matching names: with nth 1 the first match lowers it to 0 and the second is
// returned. The result points into the given vector, so the vector must outlive it.
const pdf::FormWidget* widgetNamed(const std::vector<pdf::FormWidget>& widgets, const std::string& name, size_t nth = 0) {
    for (const pdf::FormWidget& widget : widgets)
        if (widget.name == name && nth-- == 0) return &widget;
    return nullptr;
}

TEST(EditorSheets, TypingInAFieldIsOneFillFormStepAndIsSaved) {
    EditorScene scene;
    auto& window = scene.open(writeForm(scene));
    auto& editor = window.editor();
    Pointer pointer{window};
    const auto page = editor.pages()[0];
    ASSERT_TRUE(editor::editorSheets().hasForm(editor));

    pointer.click(page, {150, 710});
    // The click brings up the entry widget inside the viewport, so it can be looked up only
    // afterwards. The test does not touch the pointer again once a click elsewhere has ended the
    // entry.
    auto* field = window.pageView().viewport()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, "abc");
    pointer.click(page, {400, 300});  // clicking away ends the entry
    EXPECT_EQ(window.undoManager().undoActionName(), "Fill Form");
    EXPECT_TRUE(editor::editorSheets().formEdited(editor));
    window.undoManager().undo();
    EXPECT_FALSE(window.undoManager().canUndo());  // the three keys were one step
    // Puts "abc" back, which the check of the saved file relies on.
    window.undoManager().redo();

    // Radio buttons: choosing one turns the other off, as one more step each.
    pointer.click(page, {107, 607});
    pointer.click(page, {157, 607});
    std::vector<editor::FormField> shown = editor::editorSheets().formFields(editor, page);
    std::vector<std::string> radios;
    // Both buttons are collected in page order, so the result shows the first one off and the
    // second on.
    for (const auto& entry : shown)
        if (entry.kind == editor::FormField::Kind::Radio) radios.push_back(entry.value);
    EXPECT_EQ(radios, (std::vector<std::string>{"", "On"}));

    editor.setFlatten(false);  // keep the form, to read its values back
    ASSERT_TRUE(editor.save());
    ASSERT_TRUE(editor.savedURL());
    // Reads the file afresh, so the checks see what was written and not the editor's state.
    const auto saved = pdf::MarkupSource::open(*editor.savedURL());
    const auto widgets = saved.widgets(0);
    ASSERT_NE(widgetNamed(widgets, "name"), nullptr);
    EXPECT_EQ(widgetNamed(widgets, "name")->text, "abc");
    // The two radio buttons share the name "size" and differ just by position. If the second
    // exists so does the first, so one null check covers both.
    ASSERT_NE(widgetNamed(widgets, "size", 1), nullptr);
    EXPECT_FALSE(widgetNamed(widgets, "size", 0)->isOn);
    EXPECT_TRUE(widgetNamed(widgets, "size", 1)->isOn);

    // Resetting is an undo step of its own, and the form counts as unedited afterwards even though
    // a filled copy has been saved.
    editor::editorSheets().resetForm(editor);
    EXPECT_EQ(window.undoManager().undoActionName(), "Reset Form");
    EXPECT_FALSE(editor::editorSheets().formEdited(editor));
}

// A sign-up form: a password field "pin" and a multi-line field "notes".
std::filesystem::path writeSignUpForm(EditorScene& scene) {
    // Kept in a variable because the stream object must state its exact length, here 38 bytes.
    const std::string content = "BT /F1 12 Tf 72 740 Td (Sign up) Tj ET";
    const auto file = scene.folder.path() / "signup.pdf";
    // The strings become objects 1 to 7 in the order given, and references such as "4 0 R" count
    // on that order. Adding one in the middle means renumbering the references after it. The flags
    // 8192 and 4096 make the two text fields a password field and a multi-line field.
    std::ofstream(file, std::ios::binary) << testing::pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 0 Tf 0 g) "
        "/DR << /Font << /Helv 6 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> >> "
        "/Contents 7 0 R /Annots [4 0 R 5 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /Ff 8192 /T (pin) /Rect [100 700 300 720] /P 3 0 R /F 4 "
        "/DA (/Helv 12 Tf 0 g) >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /Ff 4096 /T (notes) /Rect [100 500 400 600] /P 3 0 R /F 4 "
        "/DA (/Helv 12 Tf 0 g) >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    });
    return file;
}

TEST(EditorSheets, PasswordsShowAsBulletsMultiLineFieldsTakeLineBreaksAndTypingChangesTheDocument) {
    EditorScene scene;
    auto& window = scene.open(writeSignUpForm(scene));
    auto& editor = window.editor();
    Pointer pointer{window};
    const auto page = editor.pages()[0];

    // Inside the "pin" rectangle, which spans 100 to 300 across and 700 to 720 up the page.
    pointer.click(page, {150, 710});
    auto* pin = window.pageView().viewport()->findChild<QLineEdit*>();
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    QTest::keyClicks(pin, "4711");
    window.refreshNow();
    // Changed at once, before the typing ends; the undo step comes when it ends.
    EXPECT_TRUE(editor.isDirty());
    EXPECT_FALSE(window.undoManager().canUndo());

    // Clicking into "notes" ends the entry in "pin", and that is what registers the undo step.
    pointer.click(page, {200, 550});
    EXPECT_EQ(window.undoManager().undoActionName(), "Fill Form");
    // A multi-line field is edited in a different widget class from a single-line one, so the
    // lookup by type cannot find the "pin" entry by mistake.
    auto* notes = window.pageView().viewport()->findChild<QPlainTextEdit*>();
    ASSERT_NE(notes, nullptr);
    QTest::keyClicks(notes, "First line");
    // Return adds a line break here and does not end the entry; the click outside both fields does
    // that.
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, "Second line");
    pointer.click(page, {450, 300});
    const auto shown = editor::editorSheets().formFields(editor, page);
    // The fields come in the order of the page's annotations, so index 0 is "pin" and index 1 is
    // "notes".
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].isPassword);
    EXPECT_EQ(shown[1].value, "First line\nSecond line");

    // The saved copy keeps both values, and draws bullets for the digits.
    editor.setFlatten(false);
    ASSERT_TRUE(editor.save());
    const auto widgets = pdf::MarkupSource::open(*editor.savedURL()).widgets(0);
    EXPECT_EQ(widgetNamed(widgets, "pin")->text, "4711");
    EXPECT_EQ(widgetNamed(widgets, "notes")->text, "First line\nSecond line");
    // The digits are kept as the field's value, read back above, but must not turn up in the text
    // drawn on the page.
    EXPECT_EQ(testing::pdfTextOf(*editor.savedURL()).find("4711"), std::string::npos);
}

TEST(EditorSheets, TextModeClickAddsATextBoxThroughThePopover) {
    EditorScene scene;
    auto& window = scene.open(scene.pdf("notes.pdf", testing::letterPages(1)));
    auto& editor = window.editor();
    editor.setMode(editor::Mode::Text);
    Pointer pointer{window};
    const auto page = editor.pages()[0];
    pointer.click(page, {100, 600});
    auto* popover = window.pageView().viewport()->findChild<editor::TextPopover*>();
    ASSERT_NE(popover, nullptr);
    QTest::keyClicks(popover->field(), "abc");
    // Control with Return finishes the entry, as Return alone would start a new line.
    QTest::keyClick(popover->field(), Qt::Key_Return, Qt::ControlModifier);
    window.refreshNow();
    ASSERT_EQ(page->annotations.size(), 1u);
    const pdf::Mark& mark = page->annotations[0]->mark;
    EXPECT_EQ(mark.kind, pdf::MarkKind::FreeText);
    EXPECT_EQ(mark.text, "abc");
    EXPECT_NEAR(mark.bounds.x, 100, 1);
    // The click marks the top left corner of the text. As y points up on the page, the top is the
    // box's y plus its height.
    EXPECT_NEAR(mark.bounds.y + mark.bounds.height, 600, 1);
    EXPECT_EQ(window.undoManager().undoActionName(), "Add Text");

    // The text box's text shows on the page.
    QImage shot(window.pageView().viewport()->size(), QImage::Format_ARGB32);
    // A new QImage has undefined content, so without the fill leftover dark pixels could be
    // counted as text.
    shot.fill(Qt::white);
    window.pageView().viewport()->render(&shot);
    // The page's y points up and the viewport's down, so the box's top edge, y plus height, gives
    // the rectangle's first corner. Rounding outwards keeps pixels that are only partly covered.
    const QRect box = QRectF(window.pageView().viewportPoint(page, {mark.bounds.x, mark.bounds.y + mark.bounds.height}),
                             window.pageView().viewportPoint(page, {mark.bounds.x + mark.bounds.width, mark.bounds.y}))
                          .toAlignedRect();
    int dark = 0;
    // QRect's bottom and right are the last row and column inside it, hence the inclusive loops.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 128) ++dark;
    // A low threshold, as the exact number of dark pixels varies with font, scale and smoothing.
    EXPECT_GT(dark, 5);
}

TEST(EditorSheets, ADrawnSignatureChosenInTheSheetIsPlacedWithAClick) {
    EditorScene scene;
    auto& window = scene.open(scene.pdf("lease.pdf", testing::letterPages(1)));
    auto& editor = window.editor();
    editor.setMode(editor::Mode::Sign);  // no saved signature: the sheet opens
    // The mode change only asks for the sheet; the refresh lets the window show it before the
    // lookup.
    window.refreshNow();
    auto* sheet = window.window()->findChild<editor::SignatureSheetDialog*>();
    ASSERT_NE(sheet, nullptr);
    // Fills the pad directly and needs no simulated mouse strokes. The sheet's own button then
    // hands the signature to the editor.
    sheet->sheet()->pad()->setStrokes({{QPointF(10, 40), QPointF(60, 10), QPointF(120, 45)}});
    sheet->sheet()->useButton()->click();
    window.refreshNow();
    ASSERT_TRUE(editor.signature());
    EXPECT_FALSE(editor.showingSignatures());

    const auto page = editor.pages()[0];
    Pointer{window}.click(page, {300, 200});
    ASSERT_EQ(page->annotations.size(), 1u);
    EXPECT_EQ(page->annotations[0]->mark.kind, pdf::MarkKind::Ink);
    // Flattening would merge the signature into the page content, and there would be no ink
    // annotation to find.
    editor.setFlatten(false);
    ASSERT_TRUE(editor.save());
    EXPECT_NE(testing::qdfText(*editor.savedURL()).find("/Subtype /Ink"), std::string::npos);
}

TEST(EditorSheets, DismissingTheSheetLeavesSignMode) {
    EditorScene scene;
    auto& window = scene.open(scene.pdf("lease.pdf", testing::letterPages(1)));
    auto& editor = window.editor();
    editor.setMode(editor::Mode::Sign);
    window.refreshNow();
    auto* sheet = window.window()->findChild<editor::SignatureSheetDialog*>();
    ASSERT_NE(sheet, nullptr);
    // Closing without a choice has to count as cancelling, or the editor would stay in Sign mode
    // with nothing to place.
    sheet->close();  // as the window manager's close button does
    window.refreshNow();
    EXPECT_FALSE(editor.showingSignatures());
    EXPECT_EQ(editor.mode(), editor::Mode::Select);
}

}  // namespace
}  // namespace quarrix
