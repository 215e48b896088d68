// The tagging of a copy after its edits: its structure tree keeps every reference that still
// leads to something in the copy, and drops only those that lead to content the edits took away:
// pages left out (their references came out of the page assembly as null), annotations that no
// page holds any more (flattened, deleted or written anew), and marked content that a white-out
// emptied. Elements left with nothing go too, and the parent tree forgets them.
#pragma once

#include "platform/pdf/private/mupdf.h"

#include <vector>

namespace quarrix::pdf::detail {

// The marked-content identifiers (MCIDs) of a page's own content with something drawn inside
// them, sorted; fz_free `ids` when done.
struct MarkedContent {
    int* ids = nullptr;
    int count = 0;
    int capacity = 0;
    bool isRead = false;
};

// The marked content of each page of a copy, before and after its white-outs.
struct MarkedContentByPage {
    MarkedContentByPage(fz_context* context, size_t pageCount) : context(context), before(pageCount), after(pageCount) {}
    ~MarkedContentByPage() {
        for (const auto* lists : {&before, &after})
            for (const MarkedContent& list : *lists) fz_free(context, list.ids);
    }
    MarkedContentByPage(const MarkedContentByPage&) = delete;
    MarkedContentByPage& operator=(const MarkedContentByPage&) = delete;

    fz_context* context;
    std::vector<MarkedContent> before;
    std::vector<MarkedContent> after;
};

// Whether the document is tagged, so that its marked content is worth reading. C calls only.
bool hasStructure(fz_context* context, pdf_document* document);

// Reads the page's marked content into `found`. C calls only.
void readDrawnMarkedContent(fz_context* context, pdf_document* document, int pageIndex, MarkedContent* found);

// Prunes the structure tree as above. `before` and `after` hold, for each of the `pageCount`
// pages, the marked content read before and after its white-outs were applied (not read for a
// page without white-outs). C calls only.
void pruneStructure(fz_context* context, pdf_document* document, const MarkedContent* before,
                    const MarkedContent* after, int pageCount);

}  // namespace quarrix::pdf::detail
