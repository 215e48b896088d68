// PDFs that no one here wrote: the manuals that Debian's packages install. Each one opens, takes
// marks on every page, and its copies (flattened and not) read cleanly in qpdf, poppler and MuPDF.
#include "editor_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <regex>

namespace quarrix::testing {
namespace {

using editor::Mode;
using editor::PdfEditor;

// Installed by the project's package list; a missing one is skipped.
std::vector<std::filesystem::path> realPdfs(const TempFolder& folder) {
    const std::vector<std::filesystem::path> candidates = {
        "/usr/share/doc/libtasn1-doc/libtasn1.pdf",
        "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf",
        "/usr/share/doc/libimage-exiftool-perl/html/MIE1.1-20070121.pdf",
        "/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz",
        "/usr/share/doc/bzip2/manual.pdf.gz",
    };
    std::vector<std::filesystem::path> files;
    for (const auto& candidate : candidates) {
        if (!std::filesystem::exists(candidate)) continue;
        if (candidate.extension() != ".gz") {
            files.push_back(candidate);
            continue;
        }
        const auto unpacked = folder / candidate.stem();
        commandOutput("gunzip -c " + quoted(candidate) + " > " + quoted(unpacked));
        files.push_back(unpacked);
    }
    return files;
}

// What a reader says about a file on standard error, and whether it failed (MuPDF's note that
// it was built without colour management is about the reader, not the file).
std::string complaints(const std::string& command) {
    return commandOutput("{ " + command + " 2>&1 >/dev/null || echo FAILED; } | grep -v 'ICC support is not available'");
}

void markEveryPage(PdfEditor& editor) {
    int number = 0;
    for (const auto& page : editor.pages()) {
        const pdf::Rect& box = page->box;
        const double x = box.x + box.width * 0.2;
        const double y = box.y + box.height * 0.5;
        editor.setMode(Mode::Rectangle);
        editor.addShape({x, y, 60, 40}, page);
        editor.addInk({{x, y}, {x + 30, y + 20}, {x + 60, y}}, page);
        // The page's first line of text, highlighted.
        auto selection = editor.selectText(page, {box.x, box.y + box.height}, page, {box.x + box.width, box.y});
        if (selection.lines.size() > 1) selection.lines.resize(1);
        editor.setSelection(selection);
        if (editor.hasTextSelection()) editor.markSelection(Mode::Highlight);
        editor.addTextBox("Checked " + std::to_string(++number), {x, y - 20}, page, 12, {0, 0, 1, 1});
    }
    editor.setMode(Mode::Select);
}

TEST(PdfEditorRealFiles, ManualsTakeMarksOnEveryPageAndTheirCopiesReadCleanly) {
    TempFolder unpacked;
    const auto files = realPdfs(unpacked);
    if (files.empty()) GTEST_SKIP() << "no PDF manuals installed";
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        EditorFixture fixture;
        PdfEditor& editor = fixture.open(file);
        ASSERT_TRUE(fixture.editor);
        ASSERT_TRUE(fixture.dialogs.alerts.empty());
        markEveryPage(editor);
        const size_t pageCount = editor.pages().size();
        const bool hasBookmarks = qdfText(file).find("/Outlines") != std::string::npos;
        for (const bool flatten : {false, true}) {
            editor.setFlatten(flatten);
            const auto copy = fixture.folder / (flatten ? "Flat.pdf" : "Loose.pdf");
            editor.saveCopy(copy);
            ASSERT_TRUE(fixture.dialogs.alerts.empty()) << fixture.dialogs.alerts[0].message;
            const std::string check = qpdfShow("--check", copy);
            EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
            EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
            const std::string last = std::to_string(pageCount);
            for (const std::string& page : {std::string("1"), last})
                EXPECT_EQ(complaints("pdftoppm -r 10 -png -f " + page + " -l " + page + " " + quoted(copy) + " " +
                                     quoted(fixture.folder / "page")), "");
            EXPECT_EQ(complaints("mutool draw -q -r 10 -o /dev/null " + quoted(copy)), "");

            EditorFixture reopened;
            reopened.tryOpen(copy);
            ASSERT_TRUE(reopened.editor);
            EXPECT_EQ(reopened.editor->pages().size(), pageCount);
            const std::string objects = qdfText(copy);
            // Flattening draws our marks and the form fields in; links stay links.
            if (flatten) {
                for (const std::string subtype : {"/Highlight", "/Ink", "/Square", "/FreeText", "/Widget"})
                    EXPECT_EQ(objects.find("/Subtype " + subtype), std::string::npos) << subtype;
            } else {
                EXPECT_NE(objects.find("/Annots"), std::string::npos);
            }
            EXPECT_EQ(objects.find("/Subtype /Link") != std::string::npos,
                      qdfText(file).find("/Subtype /Link") != std::string::npos);
            EXPECT_EQ(objects.find("/Outlines") != std::string::npos, hasBookmarks);
            if (flatten) {
                const std::string text = pdfTextOf(copy);
                size_t boxes = 0;
                for (size_t at = 0; (at = text.find("Checked", at)) != std::string::npos; ++at) ++boxes;
                EXPECT_EQ(boxes, pageCount);
            }
        }
    }
}

// A tagged office document with a form field, as LibreOffice exports it; none where LibreOffice
// is not installed.
std::optional<std::filesystem::path> taggedOfficeExport(const TempFolder& folder) {
    if (commandOutput("command -v soffice").empty()) return std::nullopt;
    const auto page = folder / "office" / "Brass report.html";
    std::filesystem::create_directories(page.parent_path());
    std::ofstream(page) << "<html><body><h1>Brass report</h1><p>First paragraph of the report, with a few words.</p>"
                           "<p>Second paragraph stays here.</p><form><p>Name: <input type=\"text\" name=\"who\" "
                           "value=\"Ann\"></p></form><table border=\"1\"><tr><td>Brass</td><td>12</td></tr></table>"
                           "</body></html>";
    commandOutput("cd " + quoted(page.parent_path()) + " && timeout 300 soffice -env:UserInstallation=file://" +
                  (folder / "office profile").string() + " --headless --norestore --convert-to "
                  "'pdf:writer_web_pdf_Export:{\"UseTaggedPDF\":{\"type\":\"boolean\",\"value\":\"true\"}}' " +
                  quoted(page) + " >/dev/null 2>&1");
    const auto exported = folder / "office" / "Brass report.pdf";
    if (!std::filesystem::exists(exported)) return std::nullopt;
    return exported;
}

// The words of a page as pdftotext finds them, with their boxes (points from the top left).
struct PlacedWord {
    std::string text;
    double left, top, right, bottom;
};

std::vector<PlacedWord> placedWords(const std::filesystem::path& file, size_t page) {
    const std::string number = std::to_string(page);
    const std::string xml = commandOutput("pdftotext -bbox -f " + number + " -l " + number + " " + quoted(file) + " - 2>/dev/null");
    static const std::regex pattern(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<PlacedWord> words;
    for (auto match = std::sregex_iterator(xml.begin(), xml.end(), pattern); match != std::sregex_iterator(); ++match)
        words.push_back({(*match)[5], std::stod((*match)[1]), std::stod((*match)[2]), std::stod((*match)[3]),
                         std::stod((*match)[4])});
    return words;
}

// Every kind of edit at once: the first line of page 1 replaced (a white-out with new words on
// it), a text box, a highlight, ink, a box and a signature on page 1, the form's first text field
// filled, page 2 turned, the last page moved to the front and the page before it deleted.
// Answers where on page 1 words were replaced (from the top left), if they were.
std::optional<PlacedWord> editEveryWay(EditorFixture& fixture, PdfEditor& editor) {
    const auto first = editor.pages()[0];
    const pdf::Rect& box = first->box;
    auto selection = editor.selectText(first, {box.x, box.y + box.height}, first, {box.x + box.width, box.y});
    if (selection.lines.size() > 1) selection.lines.resize(1);
    editor.setSelection(selection);
    std::optional<PlacedWord> replaced;
    if (editor.hasTextSelection()) {
        const pdf::Rect line = selection.lines[0].bounds;
        const double top = box.y + box.height;
        replaced = PlacedWord{"", line.x - box.x, top - (line.y + line.height), line.x + line.width - box.x, top - line.y};
        editor.markSelection(Mode::Highlight);
        editor.setSelection(selection);
        fixture.dialogs.texts = {std::string("Replaced words")};
        editor.editSelectedText();
    }
    const double x = box.x + box.width * 0.2, y = box.y + box.height * 0.4;
    editor.addTextBox("Zyzzyva", {x, y}, first, 12, {0, 0, 1, 1});
    editor.addInk({{x, y - 40}, {x + 30, y - 20}, {x + 60, y - 40}}, first);
    editor.setMode(Mode::Rectangle);
    editor.addShape({x, y - 120, 60, 40}, first);
    editor.chooseSignature(*editor::Signature::drawn({{{10, 60}, {40, 10}, {70, 60}}}));
    editor.placeSignature({x + 100, y - 100}, first);
    for (const auto& field : editor.formFields()) {
        if (field->widget.kind != pdf::FieldKind::Text) continue;
        editor.setFieldText(field, "Bea");
        editor.checkFormChanges();
        break;
    }
    const size_t count = editor.pages().size();
    if (count >= 2) editor.rotate(editor.pages()[1], 90);
    if (count >= 3) {
        editor.movePages({static_cast<int>(count) - 1}, 0);
        editor.deletePage(editor.pages()[count - 1]);
    }
    editor.setMode(Mode::Select);
    return replaced;
}

TEST(PdfEditorRealFiles, EveryKindOfEditKeepsWhatTheDocumentHolds) {
    TempFolder unpacked;
    auto files = realPdfs(unpacked);
    if (const auto office = taggedOfficeExport(unpacked)) files.push_back(*office);
    if (files.empty()) GTEST_SKIP() << "no PDF manuals installed";
    for (const auto& file : files) {
        const bool isTagged = std::regex_search(commandOutput("pdfinfo " + quoted(file)), std::regex("Tagged: +yes"));
        const Tagging original = taggingOf(file);
        for (const bool flatten : {false, true}) {
            SCOPED_TRACE(file.string() + (flatten ? ", flattened" : ", not flattened"));
            EditorFixture fixture;
            const auto source = fixture.folder / "Source.pdf";
            std::filesystem::copy_file(file, source);
            const std::string sourceBytes = readFile(source);
            PdfEditor& editor = fixture.open(source);
            ASSERT_TRUE(fixture.editor);
            const size_t pageCount = editor.pages().size();
            const std::vector<PlacedWord> firstPageWords = placedWords(source, 1);
            const auto replaced = editEveryWay(fixture, editor);
            const bool replaces = replaced.has_value();
            editor.setFlatten(flatten);
            const auto copy = fixture.folder / "Copy.pdf";
            editor.saveCopy(copy);
            ASSERT_TRUE(fixture.dialogs.alerts.empty()) << fixture.dialogs.alerts[0].message;
            EXPECT_EQ(readFile(source), sourceBytes) << "the source changed";

            const std::string check = qpdfShow("--check", copy);
            EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
            EXPECT_EQ(complaints("mutool draw -q -r 10 -o /dev/null " + quoted(copy)), "");
            EXPECT_EQ(complaints("pdftoppm -r 10 -png -f 1 -l 2 " + quoted(copy) + " " + quoted(fixture.folder / "page")), "");
            EXPECT_EQ(editor.pages().size(), pageCount >= 3 ? pageCount - 1 : pageCount);
            const std::string text = pdfTextOf(copy);
            if (flatten && replaces) EXPECT_NE(text.find("Replaced words"), std::string::npos);
            // Every word of page 1 away from the replaced line is where it was.
            const auto copiedWords = placedWords(copy, pageCount >= 3 ? 2 : 1);
            for (const PlacedWord& word : firstPageWords) {
                if (replaced && word.right > replaced->left - 2 && word.left < replaced->right + 2 &&
                    word.bottom > replaced->top - 2 && word.top < replaced->bottom + 2)
                    continue;
                const auto near = [&](const PlacedWord& other) {
                    return other.text == word.text && std::abs(other.left - word.left) < 2 && std::abs(other.top - word.top) < 2;
                };
                EXPECT_TRUE(std::any_of(copiedWords.begin(), copiedWords.end(), near)) << "lost or moved “" << word.text << "”";
            }
            EXPECT_EQ(occurrences(text, "Zyzzyva"), 1u);
            // Every entry of the catalog is kept but the form, which a flattened copy draws in.
            const Tagging copied = taggingOf(copy);
            for (const std::string& key : original.catalogKeys)
                if (!(flatten && key == "/AcroForm")) EXPECT_TRUE(copied.catalogKeys.count(key)) << key;
            // Tagged stays tagged, and the structure leads to no page left out.
            EXPECT_EQ(std::regex_search(commandOutput("pdfinfo " + quoted(copy)), std::regex("Tagged: +yes")), isTagged);
            EXPECT_FALSE(copied.contentByPage.count(-1));
            if (isTagged) EXPECT_FALSE(copied.contentByPage.empty());
            // With its pages where they were and nothing cut away, the tagging is whole; a
            // flattened form field is no annotation any more.
            if (pageCount < 3 && !(flatten && replaces)) {
                EXPECT_EQ(copied.contentByPage, original.contentByPage);
                if (flatten) EXPECT_LE(copied.annotations, original.annotations);
                else EXPECT_EQ(copied.annotations, original.annotations);
            }
        }
    }
}

TEST(PdfEditorRealFiles, LinksOfAnInsertedManualStillLeadSomewhere) {
    const std::filesystem::path manual = "/usr/share/doc/libtasn1-doc/libtasn1.pdf";  // links by named destinations
    if (!std::filesystem::exists(manual)) GTEST_SKIP() << "libtasn1-doc is not installed";
    EditorFixture fixture;
    PdfEditor& editor = fixture.open("Cover.pdf", letterPages(1));
    editor.insertPages({manual}, 1);
    editor.setFlatten(false);
    editor.saveCopy(fixture.folder / "Bound.pdf");
    ASSERT_TRUE(fixture.dialogs.alerts.empty());
    EXPECT_EQ(complaints("mutool draw -q -r 10 -o /dev/null " + quoted(fixture.folder / "Bound.pdf")), "");
    EXPECT_NE(qdfText(fixture.folder / "Bound.pdf").find("/Link"), std::string::npos);
}

}  // namespace
}  // namespace quarrix::testing

