#include "editor_fixtures.h"
#include "support/font_setup.h"
#include "support/mini_pdf.h"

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

// A PDF text string of any script: UTF-16BE in hexadecimal.
std::string textString(const std::string& utf8) {
    std::string hex = "<FEFF";
    for (size_t at = 0; at < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        unsigned value = length == 1 ? byte : byte & (0x7F >> length);
        for (int i = 1; i < length; ++i) value = (value << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
        at += static_cast<size_t>(length);
        char unit[16];
        if (value >= 0x10000) {
            value -= 0x10000;
            std::snprintf(unit, sizeof unit, "%04X%04X", 0xD800 + (value >> 10), 0xDC00 + (value & 0x3FF));
        } else {
            std::snprintf(unit, sizeof unit, "%04X", value);
        }
        hex += unit;
    }
    return hex + ">";
}

// A Letter page with a bordered text field "name" at 100…400 × 700…724, a combo box "size" at
// 100…250 × 600…620 whose font size is fitted, and a list box "shade" at 100…250 × 500…560 whose
// appearance highlights its second option, the chosen one. The options are in the script of the
// row that asks for them.
std::string scriptFormPdf(const std::vector<std::string>& sizes, const std::vector<std::string>& shades) {
    const auto options = [](const std::vector<std::string>& labels) {
        std::string list = "[";
        for (const std::string& label : labels) list += textString(label) + " ";
        return list + "]";
    };
    const std::string highlighted = "0.6 0.75 0.85 rg 0 30.4 150 13.8 re f";
    return pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R] /DA (/Helv 0 Tf 0 g) "
        "/DR << /Font << /Helv 7 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [100 700 400 724] /P 3 0 R /F 4 "
        "/DA (/Helv 12 Tf 0 0 0.5 rg) /MK << /BC [0] >> /BS << /W 1 >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (size) /Opt " + options(sizes) + " /V " +
            textString(sizes[0]) + " /Rect [100 600 250 620] /P 3 0 R /F 4 /DA (/Helv 0 Tf 0 g) >>",
        "<< /Type /Annot /Subtype /Widget /FT /Ch /T (shade) /Opt " + options(shades) + " /V " + textString(shades[1]) +
            " /I [1] /Rect [100 500 250 560] /P 3 0 R /F 4 /DA (/Helv 12 Tf 0 g) /AP << /N 8 0 R >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 150 60] /Length " + std::to_string(highlighted.size()) +
            " >>\nstream\n" + highlighted + "\nendstream",
    });
}

// The mean grey of a page area (page space) in a 72 dpi rendering.
double meanGrey(const GreyPicture& picture, const pdf::Rect& area) {
    double sum = 0;
    int count = 0;
    for (int y = static_cast<int>(792 - area.y - area.height); y < static_cast<int>(792 - area.y); ++y)
        for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.width); ++x, ++count)
            sum += picture.pixels[static_cast<size_t>(y) * picture.width + x];
    return count ? sum / count : -1;
}

// Pixels darker than mid-grey in a page area: strokes of drawn text.
int darkPixels(const GreyPicture& picture, const pdf::Rect& area) {
    int count = 0;
    for (int y = static_cast<int>(792 - area.y - area.height); y < static_cast<int>(792 - area.y); ++y)
        for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.width); ++x)
            count += picture.pixels[static_cast<size_t>(y) * picture.width + x] < 128;
    return count;
}

// Object `number` in qpdf's QDF text of a PDF, up to its endobj; empty when missing.
std::string objectText(const std::string& objects, const std::string& number) {
    const size_t start = objects.find("\n" + number + " 0 obj\n");
    return start == std::string::npos ? std::string() : objects.substr(start, objects.find("endobj", start) - start);
}

// The number of the object `key` refers to ("/Key 12 0 R") in `text`, or empty.
std::string referenceAfter(const std::string& text, const std::string& key) {
    const size_t at = text.find(key + " ");
    if (at == std::string::npos) return {};
    const size_t start = at + key.size() + 1;
    const std::string number = text.substr(start, text.find(' ', start) - start);
    return text.compare(start + number.size(), 4, " 0 R") == 0 ? number : std::string();
}

// The font dictionary that the form's /DR enters under `resource`, from its /Subtype on, in
// qpdf's QDF text of a copy; empty when missing.
std::string fontObjectOf(const std::string& objects, const std::string& resource) {
    const std::string resources = objectText(objects, referenceAfter(objects, "/DR"));
    const std::string font = objectText(objects, referenceAfter(resources, "/" + resource));
    const size_t subtype = font.find("/Subtype");
    return subtype == std::string::npos ? std::string() : font.substr(subtype);
}

TEST(PdfEditorForms, FilledFieldsOfEveryScriptAreDrawnInEmbeddedFontsAndTheChoiceShows) {
    struct Case {
        const char* name;
        std::string typed;
        std::vector<std::string> sizes;
        std::vector<std::string> shades;
        const char* face = "+LiberationSans";  // the standard face that has the script
    };
    const Case cases[] = {
        {"Latin", "Zoë Smith", {"Small", "Medium", "Large"}, {"Red", "Green", "Blue"}},
        {"Polish", "Łódź Żółć", {"Mały", "Średni", "Duży"}, {"Czerwień", "Zieleń", "Błękit"}},
        {"Cyrillic", "Привет мир", {"Малый", "Средний", "Большой"}, {"Красный", "Зелёный", "Синий"}},
        {"Greek", "Καλημέρα κόσμε", {"Μικρό", "Μεσαίο", "Μεγάλο"}, {"Κόκκινο", "Πράσινο", "Μπλε"}},
        {"mixed", "Zoë Łódź € Привет", {"S", "M", "L"}, {"Red", "Green", "Blue"}},
        // Joined and set right to left, read back in the order typed.
        {"Arabic", "مرحبا بالعالم", {"صغير", "متوسط", "كبير"}, {"أحمر", "أخضر", "أزرق"}, "+DejaVuSans"},
        {"Hebrew", "שלום עולם", {"קטן", "בינוני", "גדול"}, {"אדום", "ירוק", "כחול"}},
    };
    // The list box's rows (12 pt text, 13.8 pt apart, from 2 pt under its top), right of the labels.
    const pdf::Rect secondRow{200, 532, 45, 10};
    const pdf::Rect thirdRow{200, 518, 45, 10};
    for (const Case& row : cases) {
        EditorFixture fixture;
        const auto source = fixture.folder / "Form.pdf";
        std::ofstream(source, std::ios::binary) << scriptFormPdf(row.sizes, row.shades);
        const std::string original = readFile(source);
        PdfEditor& editor = fixture.open(source);
        ASSERT_EQ(editor.formFields().size(), 3u) << row.name;
        for (const FieldWidgetRef& field : editor.formFields()) {
            if (field->widget.name == "name") editor.setFieldText(field, row.typed);
            if (field->widget.name == "size") editor.setFieldText(field, field->widget.optionValues[2]);
            if (field->widget.name == "shade") editor.setFieldText(field, field->widget.optionValues[2]);
        }
        editor.checkFormChanges();
        for (const bool flatten : {false, true}) {
            const std::string context = std::string(row.name) + (flatten ? ", flattened" : "");
            editor.setFlatten(flatten);
            const auto copy = fixture.folder / (flatten ? "Flat.pdf" : "Filled.pdf");
            editor.saveCopy(copy);
            ASSERT_TRUE(fixture.dialogs.alerts.empty()) << context << ": " << fixture.dialogs.alerts[0].message;
            EXPECT_EQ(qpdfShow("--check", copy).find("ERROR"), std::string::npos) << context;

            const std::string text = pdfTextOf(copy);
            EXPECT_NE(text.find(row.typed), std::string::npos) << context << ": " << text;
            EXPECT_NE(text.find(row.sizes[2]), std::string::npos) << context << ": " << text;
            EXPECT_NE(text.find(row.shades[2]), std::string::npos) << context << ": " << text;

            const GreyPicture page = [&] {
                commandOutput("pdftoppm -r 72 -gray -singlefile " + quoted(copy) + " " + quoted(fixture.folder / "page"));
                return readPgm(fixture.folder / "page.pgm");
            }();
            ASSERT_EQ(page.width, 612) << context;
            EXPECT_GT(darkPixels(page, {104, 704, 200, 16}), 40) << context;  // the typed text
            EXPECT_GT(darkPixels(page, {102, 602, 100, 16}), 10) << context;  // the combo box's choice
            EXPECT_NEAR(meanGrey(page, thirdRow), 183, 20) << context;        // the choice is highlighted
            EXPECT_GT(meanGrey(page, secondRow), 245) << context;             // and the source's choice no longer

            // Every font the fields are drawn in is an embedded subset; each /DA names one the
            // form's /DR holds.
            const std::string fonts = commandOutput("pdffonts " + quoted(copy) + " 2>&1");
            EXPECT_EQ(fonts.find(" no "), std::string::npos) << context << ": " << fonts;
            EXPECT_NE(fonts.find(row.face), std::string::npos) << context << ": " << fonts;
            const std::string objects = qdfText(copy);
            if (flatten) {
                EXPECT_EQ(objects.find("/AcroForm"), std::string::npos) << context;
                continue;
            }
            int named = 0;
            for (size_t at = objects.find("/DA (/"); at != std::string::npos; at = objects.find("/DA (/", at + 1), ++named) {
                const size_t start = at + 6;
                const std::string resource = objects.substr(start, objects.find(' ', start) - start);
                EXPECT_NE(resource, "Helv") << context;
                EXPECT_EQ(fontObjectOf(objects, resource).find("/Subtype /Type0"), 0u) << context << ": /" << resource;
            }
            EXPECT_EQ(named, 3) << context;
            EXPECT_NE(objects.find("/I [\n    2\n  ]"), std::string::npos) << context;  // the list box's chosen option
        }

        // The typed text is shaped as a text box's: the same text in a text box of the same size
        // and colour, set 400 points lower on the same baseline fraction, inks the same pixels
        // (joined letters, right-to-left words and all).
        editor.addTextBox(row.typed, {98, 708.1 - 400 + 3 + pdf::firstBaselineDepth(12)}, editor.pages()[0], 12, {0, 0, 0.5, 1});
        const auto reference = fixture.folder / "Reference.pdf";
        editor.saveCopy(reference);
        commandOutput("pdftoppm -r 72 -gray -singlefile " + quoted(reference) + " " + quoted(fixture.folder / "reference"));
        const GreyPicture page = readPgm(fixture.folder / "reference.pgm");
        ASSERT_EQ(page.width, 612) << row.name;
        int both = 0, either = 0;
        for (int y = 792 - 722; y < 792 - 702; ++y)
            for (int x = 102; x < 398; ++x) {
                const bool inField = page.pixels[size_t(y) * 612 + size_t(x)] < 128;
                const bool inBox = page.pixels[size_t(y + 400) * 612 + size_t(x)] < 128;
                both += inField && inBox;
                either += inField || inBox;
            }
        EXPECT_GT(either, 40) << row.name;
        EXPECT_GT(double(both) / either, 0.9) << row.name << ": " << both << " of " << either;
        EXPECT_EQ(readFile(source), original) << row.name;
    }
}

TEST(PdfEditorForms, AFieldHoldingACharacterNoFaceHasIsRefusedAndNothingIsWritten) {
    // Run where fontconfig knows only the standard faces, none of which has Chinese.
    if (fontSetupName().empty()) {
        const ChildRun run = runInFontSetup("standard faces", standardFaceFiles());
        EXPECT_EQ(run.status, 0) << run.output;
        return;
    }
    for (const bool flatten : {false, true}) {
        EditorFixture fixture;
        const auto source = fixture.folder / "Form.pdf";
        std::ofstream(source, std::ios::binary) << scriptFormPdf({"S", "M", "L"}, {"Red", "Green", "Blue"});
        const std::string original = readFile(source);
        PdfEditor& editor = fixture.open(source);
        editor.setFieldText(editor.formFields()[0], "Name 漢字");
        editor.checkFormChanges();
        editor.setFlatten(flatten);
        editor.saveCopy(fixture.folder / "Copy.pdf");
        ASSERT_EQ(fixture.dialogs.alerts.size(), 1u) << flatten;
        EXPECT_EQ(fixture.dialogs.alerts[0].message,
                  "Couldn’t save “Copy.pdf”: no font on this computer has the character “漢” (U+6F22). Change or "
                  "remove it, then save again.");
        EXPECT_FALSE(std::filesystem::exists(fixture.folder / "Copy.pdf"));
        EXPECT_TRUE(editor.isDirty());
        EXPECT_EQ(readFile(source), original);
    }
}

TEST(PdfEditorForms, FieldsAreDrawnAsTheyAskAndAPasswordNeverShows) {
    // A multi-line field, a password field, a list box showing four of its eight options and a
    // comb of six 20-point cells.
    const std::string widget = "/Type /Annot /Subtype /Widget /P 3 0 R /F 4 /DA (/Helv 12 Tf 0 g) /MK << /BC [0] >>";
    const std::string source = pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 8 0 R] /DR << /Font << /Helv 7 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R 8 0 R] >>",
        "<< " + widget + " /FT /Tx /Ff 4096 /T (notes) /Rect [50 600 250 700] >>",
        "<< " + widget + " /FT /Tx /Ff 8192 /T (secret) /Rect [300 560 480 580] >>",
        "<< " + widget + " /FT /Ch /T (long) /Opt [(One) (Two) (Three) (Four) (Five) (Six) (Seven) (Eight)] /V (One) "
        "/Rect [300 400 450 460] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< " + widget + " /FT /Tx /Ff 16777216 /MaxLen 6 /T (code) /Rect [50 500 170 520] >>",
    });
    for (const bool flatten : {false, true}) {
        EditorFixture fixture;
        std::ofstream(fixture.folder / "Form.pdf", std::ios::binary) << source;
        PdfEditor& editor = fixture.open(fixture.folder / "Form.pdf");
        ASSERT_EQ(editor.formFields().size(), 4u);
        editor.setFieldText(editor.formFields()[0], "A note long enough to wrap onto a second line of the field");
        editor.setFieldText(editor.formFields()[1], "hunter2");
        editor.setFieldText(editor.formFields()[2], "Seven");
        editor.setFieldText(editor.formFields()[3], "Aq\u0301B4");  // an accent no letter is made with
        editor.checkFormChanges();
        editor.setFlatten(flatten);
        editor.saveCopy(fixture.folder / "Copy.pdf");
        ASSERT_TRUE(fixture.dialogs.alerts.empty()) << fixture.dialogs.alerts[0].message;
        const std::string text = pdfTextOf(fixture.folder / "Copy.pdf");
        const size_t noteStart = text.find("A note long"), noteEnd = text.find("line of the field");
        ASSERT_LT(noteStart, noteEnd) << text;
        EXPECT_LT(text.find('\n', noteStart), noteEnd) << text;  // wrapped inside the field
        EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
        EXPECT_NE(text.find("•••••••"), std::string::npos) << text;
        // The list scrolls to its choice: rows Four to Seven, and nothing of One to Three.
        EXPECT_NE(text.find("Four\nFive\nSix\nSeven"), std::string::npos) << text;
        EXPECT_EQ(text.find("Three"), std::string::npos) << text;
        // One character to a cell, the accent in its letter's: four cells inked, two empty.
        commandOutput("pdftoppm -r 72 -gray -singlefile " + quoted(fixture.folder / "Copy.pdf") + " " + quoted(fixture.folder / "page"));
        const GreyPicture page = readPgm(fixture.folder / "page.pgm");
        ASSERT_EQ(page.width, 612);
        for (int cell = 0; cell < 6; ++cell) {
            const int ink = darkPixels(page, {53.0 + 20 * cell, 502, 14, 17});
            if (cell < 4) EXPECT_GT(ink, 5) << "cell " << cell;
            else EXPECT_EQ(ink, 0) << "cell " << cell;
        }
    }
}

// A form as office suites export it: the readers are asked to draw the fields
// (/NeedAppearances), and only the text field "name" (Ada) has a look of its own. The list box
// "colour" (Green chosen) has an empty appearance, the combo box "city" (Oslo) one holding only
// the variable-text wrapper, the ticked check box "agree" empty looks for both states, and the
// radio button "size" (chosen) none, and the ticked check box "copy" is shown on under a state
// its looks do not name (/Yes beside /on). With `pushButton`, a push button without a look too.
std::string officeFormPdf(bool pushButton = false) {
    const auto stream = [](const std::string& data) {
        return "<< /Type /XObject /Subtype /Form /BBox [0 0 200 20] /Length " + std::to_string(data.size()) +
               " >>\nstream\n" + data + "\nendstream";
    };
    const std::string widget = "/Type /Annot /Subtype /Widget /P 3 0 R /F 4 /DA (/F1 12 Tf 0 g) /MK << /BC [0] >>";
    const std::string button = pushButton ? " 12 0 R" : "";
    return pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 14 0 R" + button +
            "] /DR << /Font << /F1 9 0 R >> >> /NeedAppearances true >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 14 0 R" + button +
            "] >>",
        "<< " + widget + " /FT /Tx /T (name) /V (Ada) /Rect [100 700 300 720] /AP << /N 10 0 R >> >>",
        "<< " + widget + " /FT /Ch /T (colour) /Opt [(Red) (Green) (Blue)] /V (Green) /I [1] /Rect [100 600 200 650] "
        "/AP << /N 11 0 R >> >>",
        "<< " + widget + " /FT /Ch /Ff 131072 /T (city) /Opt [(Oslo) (Bergen)] /V (Oslo) /Rect [100 550 200 570] "
        "/AP << /N 13 0 R >> >>",
        "<< " + widget + " /FT /Btn /T (agree) /V /Yes /AS /Yes /Rect [100 500 116 516] "
        "/AP << /N << /Yes 11 0 R /Off 11 0 R >> >> >>",
        "<< " + widget + " /FT /Btn /Ff 49152 /T (size) /V /L /AS /L /Rect [100 450 116 466] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
        stream("/Tx BMC BT /F1 12 Tf 0 g 2 5 Td (Ada) Tj ET EMC"),
        stream(""),
        "<< " + widget + " /FT /Btn /Ff 65536 /T (send) /Rect [300 450 360 470] >>",
        stream("/Tx BMC\nEMC"),
        "<< " + widget + " /FT /Btn /T (copy) /V /Yes /AS /Yes /Rect [150 500 166 516] "
        "/AP << /N << /on 15 0 R /Off 11 0 R >> >> >>",
        stream("0 g 2 2 12 12 re f"),
    });
}

TEST(PdfEditorForms, AnOfficeFormsFieldsAreDrawnEvenWhenNoneWasTouched) {
    const pdf::Rect checkBox{102, 502, 12, 12}, radioButton{102, 452, 12, 12}, onUnderAnotherName{152, 502, 12, 12};
    for (const bool flatten : {true, false}) {
        SCOPED_TRACE(flatten ? "flattened" : "annotations");
        EditorFixture fixture;
        std::ofstream(fixture.folder / "Form.pdf", std::ios::binary) << officeFormPdf();
        PdfEditor& editor = fixture.open(fixture.folder / "Form.pdf");
        editor.setFlatten(flatten);
        const auto copy = fixture.folder / "Copy.pdf";
        editor.saveCopy(copy);
        ASSERT_TRUE(fixture.dialogs.alerts.empty()) << fixture.dialogs.alerts[0].message;
        // The choices show on the page (and in the flattened file's text), the boxes their marks.
        const std::string text = pdfTextOf(copy);
        for (const char* shown : {"Ada", "Green", "Oslo"}) EXPECT_NE(text.find(shown), std::string::npos) << shown << ": " << text;
        commandOutput("pdftoppm -r 72 -gray -singlefile " + quoted(copy) + " " + quoted(fixture.folder / "page"));
        const GreyPicture page = readPgm(fixture.folder / "page.pgm");
        ASSERT_EQ(page.width, 612);
        EXPECT_GT(darkPixels(page, checkBox), 10);
        EXPECT_GT(darkPixels(page, radioButton), 10);
        EXPECT_GT(darkPixels(page, onUnderAnotherName), 10);
        // Every field has a look of its own now: a flattened copy has no form left, another no
        // longer asks readers to draw the fields.
        const std::string objects = qdfText(copy);
        if (flatten) EXPECT_EQ(objects.find("/AcroForm"), std::string::npos);
        else EXPECT_EQ(objects.find("/NeedAppearances"), std::string::npos) << objects;
        EXPECT_EQ(qpdfShow("--check", copy).find("ERROR"), std::string::npos);
    }
}

TEST(PdfEditorForms, ARightToLeftValueReadsInTypedOrderWhereReadersWereAskedToDrawTheFields) {
    // Readers asked to draw the fields set an Arabic value left to right: the copy draws it and
    // stops asking, unless a field is left that only a reader can draw.
    struct Case {
        const char* name;
        bool pushButton;
        bool asksReaders;
    };
    const Case cases[] = {{"every field drawn", false, false}, {"a push button without a look", true, true}};
    const std::string typed = "مرحبا بالعالم";
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EditorFixture fixture;
        std::ofstream(fixture.folder / "Form.pdf", std::ios::binary) << officeFormPdf(row.pushButton);
        PdfEditor& editor = fixture.open(fixture.folder / "Form.pdf");
        editor.setFieldText(editor.formFields()[0], typed);
        editor.checkFormChanges();
        editor.setFlatten(false);
        const auto copy = fixture.folder / "Copy.pdf";
        editor.saveCopy(copy);
        ASSERT_TRUE(fixture.dialogs.alerts.empty()) << fixture.dialogs.alerts[0].message;
        EXPECT_EQ(qdfText(copy).find("/NeedAppearances true") != std::string::npos, row.asksReaders);
        if (row.asksReaders) continue;
        // poppler (Evince, Okular) reads the field's own look, in the order typed.
        const std::string line = commandOutput("pdftotext -x 100 -y 72 -W 200 -H 20 " + quoted(copy) + " - 2>/dev/null");
        EXPECT_NE(line.find(typed), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace quarrix::testing
