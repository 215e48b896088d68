/*
 * Moves PDF outline trees between page numberings, so bookmarks still land on the right page after
 * documents are joined or cut apart. Both directions walk the tree recursively and work on copies,
 * leaving the caller's outline unchanged.
 */
#include "convert/documents/pdf/private/outline_parts.h"

namespace quarrix::PDFOps::detail {

namespace {

void shift(std::vector<pdf::OutlineEntry>& entries, int offset) {
    for (pdf::OutlineEntry& entry : entries) {
        // A negative page stands for no page here, so it stays as it is.
        if (entry.page >= 0) entry.page += offset;
        shift(entry.children, offset);
    }
}

void collect(const std::vector<pdf::OutlineEntry>& entries, int first, int last, std::vector<pdf::OutlineEntry>& kept) {
    for (const pdf::OutlineEntry& entry : entries) {
        if (entry.page < first || entry.page > last) {
            // A dropped entry's matching children move up to its level, so a kept page never loses
            // its bookmark.
            collect(entry.children, first, last, kept);
            continue;
        }
        pdf::OutlineEntry copy = entry;
        copy.page -= first;
        copy.children.clear();
        collect(entry.children, first, last, copy.children);
        kept.push_back(std::move(copy));
    }
}

}  // namespace

pdf::OutlineEntry entryForInput(const std::string& title, int firstPage, std::vector<pdf::OutlineEntry> outline) {
    shift(outline, firstPage);
    pdf::OutlineEntry entry;
    entry.title = title;
    entry.page = firstPage;
    entry.children = std::move(outline);
    return entry;
}

std::vector<pdf::OutlineEntry> outlineOfPart(const std::vector<pdf::OutlineEntry>& outline, int first, int last) {
    std::vector<pdf::OutlineEntry> kept;
    collect(outline, first, last, kept);
    return kept;
}

}  // namespace quarrix::PDFOps::detail
