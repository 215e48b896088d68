// Page operations of the editor: turn, delete, reorder, insert from other PDFs, and extract
// pages to a new PDF. Each change of the page list is one undo step and ends in pagesChanged().
#include "editor/pdf_editor.h"

#include "catalog/tool_error.h"
#include "convert/documents/pdf/page_ranges.h"
#include "convert/job/output_planner.h"
#include "platform/pdf/pdf_failure.h"

#include <algorithm>

namespace quarrix::editor {

// The shared last step of the page edits here, run once m_document has its new contents. The page
// strip's copy is refreshed, then scanForm() rebuilds the field list from the pages now present.
// scanForm() keeps the records of fields whose page has gone, so a page brought back by undo still
// has its first-seen values for Reset.
void PdfEditor::pagesChanged() {
    setDirty(true);
    m_pages = m_document;
    scanForm();
    updatePageLabel();
}

void PdfEditor::rotateCurrentPage(int degrees) {
    if (const PageRef page = currentPage()) rotate(page, degrees);
}

// Keeps the turn within 0 to 359. The remainder of a negative number is negative in C++, so a page
// at 0 turned by -90 gives -90 and then 270; one at 270 turned by 90 gives 0.
void PdfEditor::rotate(const PageRef& page, int degrees) {
    int turned = (page->rotation + degrees) % 360;
    if (turned < 0) turned += 360;
    setRotation(page, turned);
}

// Takes an absolute angle, not a step. Its undo action calls it again with the earlier angle, and
// that call registers the way back.
void PdfEditor::setRotation(const PageRef& page, int degrees) {
    const int previous = page->rotation;
    page->rotation = degrees;
    registerUndo("Rotate Page", [this, page, previous] { setRotation(page, previous); });
    pagesChanged();
}

void PdfEditor::deleteCurrentPage() {
    if (const PageRef page = currentPage()) deletePage(page);
}

// A document keeps at least one page, so deleting the last one does nothing.
void PdfEditor::deletePage(const PageRef& page) {
    if (m_document.size() <= 1) return;
    removePages({page}, "Delete Page");
}

// The inverse of insertPageList(). The lowest index is found before anything is erased, because
// undo puts the pages back together from that position. Pages not in the document are ignored, and
// if none is found no undo step is made.
void PdfEditor::removePages(const std::vector<PageRef>& pages, const std::string& name) {
    int smallest = -1;
    for (const PageRef& page : pages) {
        const int index = indexOf(page);
        if (index >= 0 && (smallest < 0 || index < smallest)) smallest = index;
    }
    if (smallest < 0) return;
    // The selected mark may sit on a page about to go, so the selection is dropped first.
    selectAnnotation(nullptr);
    const bool currentGoes = std::find(pages.begin(), pages.end(), m_currentPage) != pages.end();
    for (const PageRef& page : pages) std::erase(m_document, page);
    // The page that moves into the gap becomes current, or the new last page when the end was
    // removed: deleting index 2 of three pages gives min(2, 1) = 1.
    if (currentGoes && !m_document.empty())
        m_currentPage = m_document[std::min(static_cast<size_t>(smallest), m_document.size() - 1)];
    registerUndo(name, [this, pages, smallest, name] { insertPageList(pages, smallest, name); });
    pagesChanged();
}

// Swaps the page with the one `offset` places away; pages between them stay where they are. A
// target outside the document changes nothing.
void PdfEditor::move(const PageRef& page, int offset) {
    std::vector<PageRef> order = m_document;
    const int index = indexOf(page);
    const int target = index + offset;
    if (index < 0 || target < 0 || target >= static_cast<int>(order.size())) return;
    std::swap(order[static_cast<size_t>(index)], order[static_cast<size_t>(target)]);
    reorder(order, "Move Page");
}

void PdfEditor::movePages(const std::vector<int>& offsets, int destination) {
    // A list move: the destination counts positions before the move.
    std::vector<PageRef> moved;
    std::vector<PageRef> rest;
    int insertAt = 0;
    for (int index = 0; index < static_cast<int>(m_document.size()); ++index) {
        const bool moving = std::find(offsets.begin(), offsets.end(), index) != offsets.end();
        if (moving) moved.push_back(m_document[static_cast<size_t>(index)]);
        else rest.push_back(m_document[static_cast<size_t>(index)]);
        // Counts the staying pages ahead of the destination, which is the position once the moved
        // pages are taken out. With A B C D, moving offset 0 to destination 3 leaves B C D and
        // counts B and C, so A goes in at 2: B C A D.
        if (!moving && index < destination) ++insertAt;
    }
    if (moved.empty()) return;
    // Moved pages keep their document order, whatever order `offsets` lists them in.
    rest.insert(rest.begin() + insertAt, moved.begin(), moved.end());
    // A drop that leaves the order as it was makes no undo step.
    if (rest == m_document) return;
    reorder(rest, offsets.size() == 1 ? "Move Page" : "Move Pages");
}

// `order` replaces the whole list, so it must hold each page of the document once. Undo passes the
// earlier list back through here.
void PdfEditor::reorder(const std::vector<PageRef>& order, const std::string& name) {
    const std::vector<PageRef> previous = m_document;
    m_document = order;
    registerUndo(name, [this, previous, name] { reorder(previous, name); });
    pagesChanged();
}

void PdfEditor::insertPageList(const std::vector<PageRef>& pages, int index, const std::string& name) {
    if (pages.empty()) return;
    // Positions past either end are pulled in, since the insert below needs a valid iterator.
    index = std::clamp(index, 0, static_cast<int>(m_document.size()));
    m_document.insert(m_document.begin() + index, pages.begin(), pages.end());
    registerUndo(name, [this, pages, name] { removePages(pages, name); });
    pagesChanged();
    // Comes after pagesChanged(), when the published list already holds the new pages. Undoing a
    // deletion also passes through here, so it shows the restored page.
    go(pages.front());
}

void PdfEditor::choosePagesToInsert(int index) {
    // `index` is the number of pages ahead of the insertion point, so it serves unchanged as the
    // page number in the message: index 2 means after page 2.
    const std::string message = index < static_cast<int>(m_document.size())
                                    ? "Choose PDFs to insert. Their pages go after page " + std::to_string(index) + "."
                                    : std::string("Choose PDFs to add. Their pages go at the end.");
    const auto files = m_dialogs.pdfsToInsert(message);
    if (!files.empty()) insertPages(files, index);
}

// Each file is tried on its own, so one that fails doesn't stop the rest.
void PdfEditor::insertPages(const std::vector<std::filesystem::path>& files, int index) {
    std::vector<PageRef> pages;
    std::vector<std::string> failures;
    for (const auto& file : files) {
        const std::string fileName = file.filename().string();
        std::string extension = file.extension().string();
        // Lets “.PDF” pass too. The unsigned char parameter matters because std::tolower is
        // undefined for negative values other than EOF.
        std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
        std::shared_ptr<pdf::MarkupSource> document;
        try {
            // Caught below, so a wrong extension is reported like an unreadable PDF, without
            // opening the file.
            if (extension != ".pdf") throw pdf::PdfFailure(pdf::PdfFailure::Kind::Unsupported, "not a PDF");
            document = std::make_shared<pdf::MarkupSource>(pdf::MarkupSource::open(file));
            // The password only unlocks the file; it is not kept.
            if (document->needsPassword() && !unlock(*document, fileName, m_dialogs)) {
                failures.push_back("“" + fileName + "” is password-protected and wasn’t unlocked.");
                continue;
            }
            const std::vector<PageRef> copies = pagesOf(document);
            pages.insert(pages.end(), copies.begin(), copies.end());
        } catch (const pdf::PdfFailure&) {
            failures.push_back("“" + fileName + "” isn’t a PDF that can be read.");
        }
    }
    // Pages from all the files go in as one undo step, in the order the files were given. With no
    // pages this call does nothing and the alert below explains why.
    insertPageList(pages, index, pages.size() == 1 ? "Insert Page" : "Insert Pages");
    if (failures.empty()) return;
    std::string lines;
    for (const std::string& line : failures) lines += (lines.empty() ? "" : "\n") + line;
    m_dialogs.alert(pages.empty() ? "Nothing was inserted" : "Some files weren’t inserted", lines);
}

void PdfEditor::extractPages(std::optional<std::string> initial) {
    // Text still being typed in a field has to reach the page before it is copied.
    commitFormEditing();
    const size_t count = m_document.size();
    const std::string informative = "Which pages? For example “1-3, 5”. This PDF has " + std::to_string(count) +
                                    (count == 1 ? " page" : " pages") +
                                    ". The new PDF includes your edits; this one isn’t changed.";
    const auto text = m_dialogs.pagesToExtract("Extract pages to a new PDF", informative,
                                               initial.value_or(std::to_string(m_currentPageIndex + 1)));
    if (text) extract(*text);
}

// Works on a copy: the page list, the unsaved state and the saved location stay as they were,
// since didSave() is not called.
void PdfEditor::extract(const std::string& rangeText) {
    const int count = static_cast<int>(m_document.size());
    const auto indexes = PageRanges::parse(rangeText, count);
    if (!indexes || indexes->empty()) {
        m_dialogs.alert("Those pages aren’t in this PDF",
                        "Use page numbers from 1 to " + std::to_string(count) + ", like “1-3, 5”.");
        return;
    }
    try {
        OutputPlanner planner(m_options);
        const auto folder = planner.directory(m_source.parent_path());
        const std::string description = PageRanges::describe(*indexes);
        std::string compact = description;
        // Tightens the list for the file name: “1-3, 5” becomes “1-3,5”. The notice keeps the
        // spaced form.
        for (size_t at; (at = compact.find(", ")) != std::string::npos;) compact.replace(at, 2, ",");
        const auto target = planner.reserveFile(folder, m_source.stem().string() + " pages " + compact, "pdf");
        std::vector<PageRef> pages;
        for (int index : *indexes) pages.push_back(m_document[static_cast<size_t>(index)]);
        // Passing a page list, even one naming all the pages, makes a copy without bookmarks. A
        // failure throws past the notice, so no success is announced.
        write(pages, target);
        const std::string fileName = target.filename().string();
        m_notice = Notice{(pages.size() == 1 ? "Page " : "Pages ") + description + " saved as “" + fileName + "”", target};
        notify();
    } catch (const std::exception& error) {
        showError(error);
    }
}

}  // namespace quarrix::editor
