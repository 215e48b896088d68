// Drives the editor model the way a user would for the benchmark: open a PDF, put `marks` boxes,
// strokes and highlights spread over its pages, then save one copy (flattened or not) beside it;
// or only open it and draw its first page at 72 dpi, as the window does when it opens.
//   editor_bench FILE MARKS flat|loose
//   editor_bench FILE open
#include "editor/pdf_editor.h"
#include "platform/pdf/pdf_bitmap.h"
#include "platform/pdf/pdf_document.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Stands in for the user so that a run never waits for input: each question gets an empty answer,
// and alerts go to stderr.
struct QuietDialogs : quarrix::editor::EditorDialogs {
    void alert(const std::string& message, const std::string&) override { std::fprintf(stderr, "%s\n", message.c_str()); }
    std::optional<std::string> password(const std::string&, bool) override { return std::nullopt; }
    std::optional<std::string> pagesToExtract(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::vector<std::filesystem::path> pdfsToInsert(const std::string&) override { return {}; }
    std::optional<std::filesystem::path> saveAsTarget(const std::string&, const std::filesystem::path&,
                                                      const std::string&) override {
        return std::nullopt;
    }
};

}  // namespace

int main(int argc, char** argv) {
    using namespace quarrix;
    // The word "open" counts only as the sole argument after FILE; with a third argument, MARKS is
    // read as a number.
    const bool opening = argc == 3 && std::string(argv[2]) == "open";
    if (argc != 4 && !opening) {
        std::fprintf(stderr, "usage: editor_bench FILE MARKS flat|loose\n       editor_bench FILE open\n");
        return 2;
    }
    const std::filesystem::path file = argv[1];
    QuietDialogs dialogs;
    auto editor = editor::PdfEditor::open(file, dialogs, Defaults(std::filesystem::temp_directory_path() / "editor-bench.json"),
                                          ToolOptions{});
    if (!editor) return 1;
    if (opening) {
        const auto& first = editor->pages().front();
        try {
            // One pixel per point gives 72 dpi: a 612 × 792 point page becomes a 612 × 792 bitmap,
            // with any fraction of a point cut off.
            const auto bitmap = pdf::Document::open(file).render(first->sourceIndex, static_cast<int>(first->box.width),
                                                                 static_cast<int>(first->box.height));
            return bitmap.width() > 0 ? 0 : 1;
        } catch (const pdf::PdfFailure& failure) {
            std::fprintf(stderr, "couldn't draw the first page: %s\n", failure.what());
            return 1;
        }
    }
    // Text that isn't a number gives 0, so the loop is skipped and the copy is saved without
    // marks.
    const int marks = std::atoi(argv[2]);
    editor->setFlatten(std::string(argv[3]) == "flat");
    const auto pages = editor->pages();
    for (int mark = 0; mark < marks; ++mark) {
        // Scales the mark's index to a page index, which stays below the page count: 10 marks on 4
        // pages land on pages 0,0,0,1,1,2,2,2,3,3, and 2 marks on 10 pages on 0 and 5.
        const auto& page = pages[static_cast<size_t>(mark) * pages.size() / static_cast<size_t>(std::max(marks, 1))];
        // Ten rows, from 100 to 640 in steps of 60, then back to the first.
        const double y = 100 + (mark % 10) * 60;
        switch (mark % 3) {
        case 0: editor->setMode(editor::Mode::Rectangle); editor->addShape({80, y, 200, 40}, page); break;
        case 1: editor->setMode(editor::Mode::Draw); editor->addInk({{80, y}, {140, y + 30}, {200, y}, {260, y + 30}}, page); break;
        default:
            // The highlight is made from the current selection, so that has to be set first.
            editor->setSelection(editor::TextSelection{{{page, {72, y, 300, 14}}}, "text"});
            editor->markSelection(editor::Mode::Highlight);
        }
    }
    const auto target = file.parent_path() / (file.stem().string() + (editor->flatten() ? "-flat.pdf" : "-loose.pdf"));
    // Clears the copy left by an earlier run; a missing file is no error here.
    std::filesystem::remove(target);
    editor->saveCopy(target);
    return editor->savedURL() ? 0 : 1;
}
