#include "editor_fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

namespace quarrix::testing {
namespace {

using editor::FieldWidgetRef;
using editor::Mode;
using editor::PdfEditor;

struct FormFixture : EditorFixture {
    std::filesystem::path file = folder / "Order.pdf";
    PdfEditor& editor;
    FormFixture() : editor(openForm()) {}
    PdfEditor& openForm() {
        std::ofstream(file, std::ios::binary) << formPdf();
        return open(file);
    }
    FieldWidgetRef field(const std::string& name, int nth = 0) const {
        for (const FieldWidgetRef& field : editor.formFields())
            if (field->widget.name == name && nth-- == 0) return field;
        return nullptr;
    }
};

// The fully qualified names of a PDF's form widgets, as qpdf reads them.
std::vector<std::string> fieldNames(const std::filesystem::path& file) {
    const auto json = nlohmann::json::parse(commandOutput("qpdf --json=2 --json-key=acroform " + quoted(file)), nullptr, false);
    std::vector<std::string> names;
    if (json.is_discarded() || !json.contains("acroform")) return names;
    for (const auto& field : json["acroform"].value("fields", nlohmann::json::array())) names.push_back(field.value("fullname", ""));
    return names;
}

TEST(PdfEditorForms, FieldsAreListedWithTheirKindsBoundsAndValues) {
    FormFixture fixture;
    PdfEditor& editor = fixture.editor;
    ASSERT_TRUE(editor.hasForm());
    ASSERT_EQ(editor.formFields().size(), 5u);
    EXPECT_FALSE(editor.formEdited());
    EXPECT_EQ(editor.hint(), "Click a field to fill in the form. Click an edit to move it; Delete removes it.");

    const auto name = fixture.field("name");
    EXPECT_EQ(name->widget.kind, pdf::FieldKind::Text);
    EXPECT_EQ(name->widget.bounds.x, 100);
    EXPECT_EQ(name->widget.bounds.y, 700);
    EXPECT_EQ(name->widget.bounds.width, 200);
    EXPECT_EQ(name->value.text, "");
    const auto agree = fixture.field("agree");
    EXPECT_EQ(agree->widget.kind, pdf::FieldKind::CheckBox);
    EXPECT_EQ(agree->widget.onState, "Yes");
    EXPECT_FALSE(agree->value.text);
    EXPECT_EQ(agree->value.state, 0);
    EXPECT_EQ(fixture.field("size", 0)->widget.onState, "Small");
    EXPECT_EQ(fixture.field("size", 1)->widget.kind, pdf::FieldKind::RadioButton);
    const auto colour = fixture.field("colour");
    EXPECT_TRUE(colour->widget.isComboBox);
    EXPECT_EQ(colour->widget.optionLabels, (std::vector<std::string>{"Red", "Green", "Blue"}));
    EXPECT_EQ(colour->value.text, "Red");
    EXPECT_EQ(editor.pageOfField(colour), editor.pages()[0]);

    EditorFixture plain;
    PdfEditor& other = plain.open("Plain.pdf", letterPages(1));
    EXPECT_FALSE(other.hasForm());
    other.checkFormChanges();
    other.commitFormEditing();
    other.resetForm();
    EXPECT_FALSE(plain.undo.canUndo());
}

TEST(PdfEditorForms, ChangesBetweenChecksAreOneFillFormStepAndResetPutsThemBack) {
    FormFixture fixture;
    PdfEditor& editor = fixture.editor;
    const auto name = fixture.field("name");
    const auto small = fixture.field("size", 0);
    const auto large = fixture.field("size", 1);
    editor.setFieldText(name, "abc");
    EXPECT_TRUE(editor.isDirty());  // while typing, before the field is left
    EXPECT_FALSE(fixture.undo.canUndo());
    editor.setFieldOn(fixture.field("agree"), true);
    editor.setFieldOn(small, true);
    editor.setFieldOn(large, true);
    EXPECT_EQ(small->value.state, 0);  // one radio button of a group at a time
    editor.checkFormChanges();
    EXPECT_EQ(fixture.undo.undoActionName(), "Fill Form");
    EXPECT_TRUE(editor.formEdited());
    editor.checkFormChanges();  // nothing new: no second step

    fixture.undo.undo();
    EXPECT_EQ(name->value.text, "");
    EXPECT_EQ(large->value.state, 0);
    EXPECT_FALSE(editor.formEdited());
    EXPECT_FALSE(fixture.undo.canUndo());
    fixture.undo.redo();
    EXPECT_EQ(name->value.text, "abc");
    EXPECT_EQ(large->value.state, 1);

    // Typing not yet recorded becomes its own step before the reset.
    editor.setFieldText(fixture.field("colour"), "Blue");
    editor.resetForm();
    EXPECT_EQ(fixture.undo.undoActionName(), "Reset Form");
    EXPECT_EQ(name->value.text, "");
    EXPECT_EQ(fixture.field("colour")->value.text, "Red");
    EXPECT_FALSE(editor.formEdited());
    fixture.undo.undo();
    EXPECT_EQ(fixture.field("colour")->value.text, "Blue");
    fixture.undo.undo();
    EXPECT_EQ(fixture.field("colour")->value.text, "Red");
    EXPECT_EQ(name->value.text, "abc");

    // Typed back to the first-seen value by hand: no longer edited; a reset then records nothing.
    fixture.undo.undo();
    editor.setFieldText(name, "x");
    editor.checkFormChanges();
    editor.setFieldText(name, "");
    editor.checkFormChanges();
    EXPECT_FALSE(editor.formEdited());
    const std::string before = fixture.undo.undoActionName();
    editor.resetForm();
    EXPECT_EQ(fixture.undo.undoActionName(), before);
}

TEST(PdfEditorForms, SavingCommitsTypingAndTheCopyKeepsTheFieldsWithTheirValues) {
    FormFixture fixture;
    PdfEditor& editor = fixture.editor;
    const auto name = fixture.field("name");
    // The window's field editor still holds the text when Save is chosen.
    editor.setFormEditingEnder([&] { editor.setFieldText(name, "abc"); });
    editor.setFieldOn(fixture.field("agree"), true);
    editor.setFieldOn(fixture.field("size", 1), true);
    editor.setFlatten(false);
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(fixture.undo.undoActionName(), "Fill Form");
    const auto copy = *editor.savedURL();
    const std::string objects = qdfText(copy);
    EXPECT_NE(objects.find("/V (abc)"), std::string::npos) << objects;
    EXPECT_NE(objects.find("/AS /Yes"), std::string::npos);
    EXPECT_NE(objects.find("/V /Large"), std::string::npos);
    EXPECT_EQ(qpdfShow("--check", copy).find("ERROR"), std::string::npos);
    auto names = fieldNames(copy);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"agree", "colour", "name", "size", "size"}));

    // Flattened: the values are drawn into the page and the form is gone.
    editor.setFlatten(true);
    editor.saveCopy(fixture.folder / "Flat.pdf");
    const std::string flat = qdfText(fixture.folder / "Flat.pdf");
    EXPECT_EQ(flat.find("/AcroForm"), std::string::npos);
    EXPECT_EQ(flat.find("/Annots"), std::string::npos);
    const std::string drawn = pdfTextOf(fixture.folder / "Flat.pdf");
    EXPECT_NE(drawn.find("abc"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("Red"), std::string::npos) << drawn;  // untouched fields are drawn too
}

TEST(PdfEditorForms, InsertedFormsGetFreeNamesAndDeletedPagesTakeTheirFields) {
    FormFixture fixture;
    PdfEditor& editor = fixture.editor;
    const auto again = fixture.folder / "Again.pdf";
    std::filesystem::copy_file(fixture.file, again);
    editor.insertPages({again, writePdf(fixture.folder / "Plain.pdf", letterPages(1))}, 1);
    ASSERT_EQ(editor.pages().size(), 3u);
    EXPECT_EQ(editor.formFields().size(), 10u);
    editor.setFlatten(false);
    editor.saveCopy(fixture.folder / "Both.pdf");
    const auto both = fieldNames(fixture.folder / "Both.pdf");
    EXPECT_EQ(both.size(), 10u);
    EXPECT_EQ(std::set<std::string>(both.begin(), both.end()).size(), 8u);  // each radio pair shares its name

    // Edited fields on a deleted page no longer count; undoing the deletion brings them back.
    editor.setFieldText(fixture.field("name"), "abc");
    editor.checkFormChanges();
    const editor::PageRef first = editor.pages()[0];
    editor.deletePage(first);
    EXPECT_FALSE(editor.formEdited());
    EXPECT_EQ(editor.formFields().size(), 5u);
    fixture.undo.undo();
    EXPECT_TRUE(editor.formEdited());

    editor.deletePage(editor.pages()[1]);
    editor.deletePage(editor.pages()[0]);
    editor.saveCopy(fixture.folder / "Plain page.pdf");
    EXPECT_TRUE(fieldNames(fixture.folder / "Plain page.pdf").empty());
    EXPECT_EQ(qdfText(fixture.folder / "Plain page.pdf").find("/Widget"), std::string::npos);
    EXPECT_EQ(qpdfShow("--check", fixture.folder / "Plain page.pdf").find("ERROR"), std::string::npos);
}

TEST(PdfEditorForms, ARadioGroupSplitAcrossPagesKeepsOnlyTheButtonsOfPagesKept) {
    EditorFixture fixture;
    const std::string on = "<< /Type /XObject /Subtype /Form /BBox [0 0 15 15] /Length 18 >>\nstream\n0 g 2 2 11 11 re f\nendstream";
    const auto page = [](int annotation) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + std::to_string(annotation) + " 0 R] >>";
    };
    const auto button = [](const std::string& state, int pageObject) {
        return "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [100 600 115 615] /P " + std::to_string(pageObject) +
               " 0 R /F 4 /AS /Off /AP << /N << /" + state + " 8 0 R /Off 8 0 R >> >> >>";
    };
    const auto file = fixture.folder / "Split.pdf";
    std::ofstream(file, std::ios::binary) << pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        page(6),
        page(7),
        "<< /FT /Btn /Ff 49152 /T (choice) /V /Off /Kids [6 0 R 7 0 R] >>",
        button("First", 3),
        button("Second", 4),
        on,
    });
    PdfEditor& editor = fixture.open(file);
    ASSERT_EQ(editor.formFields().size(), 2u);
    editor.setFieldOn(editor.formFields()[1], true);
    editor.checkFormChanges();
    editor.setFlatten(false);
    fixture.dialogs.pages = "2";
    editor.extractPages(std::nullopt);
    const auto extracted = fixture.folder / "Split pages 2.pdf";
    ASSERT_TRUE(std::filesystem::exists(extracted));
    EXPECT_EQ(fieldNames(extracted), std::vector<std::string>{"choice"});
    const std::string objects = qdfText(extracted);
    EXPECT_NE(objects.find("/V /Second"), std::string::npos);
    EXPECT_EQ(objects.find("/First"), std::string::npos) << objects;
    EXPECT_EQ(qpdfShow("--check", extracted).find("WARNING"), std::string::npos);
    EXPECT_EQ(qpdfShow("--show-npages", extracted), "1\n");
}

}  // namespace
}  // namespace quarrix::testing
