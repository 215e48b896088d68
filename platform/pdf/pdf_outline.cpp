// A document's outline: read with every entry's page resolved, and written anew (for copies
// whose pages came from other documents, each entry pointed at its page's new place).
#include "platform/pdf/pdf_document.h"

#include "platform/pdf/private/mupdf.h"

namespace quarrix::pdf {

using namespace detail;

namespace {

using OutlineHandle = std::unique_ptr<fz_outline, DropWith<fz_drop_outline>>;
using IteratorHandle = std::unique_ptr<fz_outline_iterator, DropWith<fz_drop_outline_iterator>>;

// Deeper outlines than this are cut: a damaged file may nest its entries without end.
constexpr int maxDepth = 32;

// Takes over a string MuPDF allocated: it is copied, then freed, so the caller must not use the
// pointer again. Null gives an empty string.
std::string takeString(fz_context* context, char* text) {
    std::string copy = text ? text : "";
    fz_free(context, text);
    return copy;
}

// Follows siblings through next in the loop and children through down by recursion. It only reads
// the nodes; outline() keeps them alive meanwhile.
std::vector<OutlineEntry> entriesOf(fz_context* context, pdf_document* document, fz_outline* node, int pageCount,
                                    int depth) {
    std::vector<OutlineEntry> entries;
    // The top level has depth 0, so levels 0 to 31 are kept and a call at depth 32 returns an
    // empty list.
    for (; node && depth < maxDepth; node = node->next) {
        OutlineEntry entry;
        entry.title = node->title ? node->title : "";
        entry.isOpen = node->is_open != 0;
        if (node->uri && fz_is_external_link(context, node->uri)) {
            entry.destination = node->uri;
        } else if (node->uri) {
            fz_link_dest destination = fz_make_link_dest_none();
            char* formatted = nullptr;
            guarded(context, [&] {
                destination = pdf_resolve_link_dest(context, document, node->uri);
                // A target outside the document leaves formatted null. The entry then keeps its
                // title and children but gets no page or destination.
                if (destination.loc.page >= 0 && destination.loc.page < pageCount)
                    formatted = pdf_format_link_uri(context, destination);
            });
            if (formatted) {
                entry.page = destination.loc.page;
                // The link is written anew from the resolved target, so a named destination
                // becomes an explicit one that linkOf can parse without looking up the name.
                entry.destination = takeString(context, formatted);
            }
        }
        entry.children = entriesOf(context, document, node->down, pageCount, depth + 1);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Where an entry leads, as the outline writer takes it; empty for nowhere.
std::string linkOf(fz_context* context, const OutlineEntry& entry) {
    // No page means an external link or nowhere, and the text passes through unchanged.
    if (entry.page < 0) return entry.destination;
    char* formatted = nullptr;
    const std::string& given = entry.destination;
    const int page = entry.page;
    guarded(context, [&] {
        // Parsing the old link keeps its position and zoom; only the page is replaced below. If
        // the link says page index 2 and entry.page is 6, the result shows the same spot on page
        // index 6.
        fz_link_dest destination = given.empty() ? fz_make_link_dest_none() : pdf_parse_link_uri(context, given.c_str());
        destination.loc.chapter = 0;
        destination.loc.page = page;
        formatted = pdf_format_link_uri(context, destination);
    });
    return takeString(context, formatted);
}

// Inserts `entries` at the iterator's place, children under each; the iterator ends after them.
void insertEntries(fz_context* context, fz_outline_iterator* iterator, const std::vector<OutlineEntry>& entries,
                   int depth) {
    for (const OutlineEntry& entry : entries) {
        // The item below only points into this string, so it has to live until the insert is done.
        const std::string link = linkOf(context, entry);
        fz_outline_item item{};
        item.title = const_cast<char*>(entry.title.c_str());  // copied by MuPDF
        item.uri = link.empty() ? nullptr : const_cast<char*>(link.c_str());
        item.is_open = entry.isOpen;
        guarded(context, [&] { fz_outline_iterator_insert(context, iterator, &item); });
        // Uses the same limit as reading: children of an entry at depth 31 are not written.
        if (entry.children.empty() || depth + 1 >= maxDepth) continue;
        guarded(context, [&] {
            // An insert leaves the iterator behind the new item. Stepping back reaches that item,
            // and going down enters its still empty list of children.
            fz_outline_iterator_prev(context, iterator);
            fz_outline_iterator_down(context, iterator);
        });
        insertEntries(context, iterator, entry.children, depth + 1);
        guarded(context, [&] {
            // Returns to the parent and steps past it, so the next sibling lands after it. For A
            // with child A1, then B: insert A, back and down, insert A1, up and next, insert B.
            fz_outline_iterator_up(context, iterator);
            fz_outline_iterator_next(context, iterator);
        });
    }
}

}  // namespace

std::vector<OutlineEntry> Document::outline() const {
    fz_outline* root = nullptr;
    guarded(m_context, [&] { root = fz_load_outline(m_context, &m_document->super); });
    // Owns the whole tree from here on, so it is dropped even when entriesOf throws.
    const OutlineHandle owner(root, {m_context});
    return entriesOf(m_context, m_document, root, pageCount(), 0);
}

void Document::setOutline(const std::vector<OutlineEntry>& entries) {
    guarded(m_context, [&] {
        pdf_obj* root = pdf_dict_get(m_context, pdf_trailer(m_context, m_document), PDF_NAME(Root));
        // The old outline goes first, so the iterator made below starts from an empty one and
        // nothing is merged.
        pdf_dict_del(m_context, root, PDF_NAME(Outlines));
    });
    // With no entries the catalog is left without an Outlines key.
    if (entries.empty()) return;
    fz_outline_iterator* iterator = nullptr;
    guarded(m_context, [&] { iterator = pdf_new_outline_iterator(m_context, m_document); });
    const IteratorHandle owner(iterator, {m_context});
    insertEntries(m_context, iterator, entries, 0);
}

}  // namespace quarrix::pdf
