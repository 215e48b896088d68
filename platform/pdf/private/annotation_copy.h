// Carries pages' annotations (links, notes, highlights, stamps…) over to the copies of those
// pages in another document. MuPDF's page copy takes a page's contents and resources only.
//
// A plain deep copy of an annotation would drag its whole source document along: an annotation
// names its page (/P), and a link names the page it leads to, and each page names the page tree.
// So the copy stops at pages: a page that has a copy in the destination is replaced by that copy,
// any other page by null. A link that leads to a page left behind leads to the file that page
// went to when there is one (the neighbouring files of a split), else it is dropped; a named
// destination is written out as the page and place it names (the destination has no name
// table). A form field's widgets come along with their pages, and the field with them into the
// destination's form, pruned to the widgets that came, renamed when a field of that name is
// there already, with the form's resources and defaults; a resource whose name another
// document's already takes comes under a name of its own, and the fields' /DA follow it.
#pragma once

#include <string>
#include <vector>

struct fz_context;
struct pdf_document;

namespace quarrix::pdf::detail {

struct PageCopy {
    int sourceIndex = 0;
    int destinationIndex = 0;
};

// Copies the annotations of every listed source page onto its copy (which has none yet). List
// every page copied from `source` in one call, so links between them lead to the copies.
// `pageFiles`, when given, names the file each source page went to, by page index. Throws
// PdfFailure.
void copyAnnotations(fz_context* context, pdf_document* destination, pdf_document* source,
                     const std::vector<PageCopy>& pages, const std::vector<std::string>* pageFiles = nullptr);

}  // namespace quarrix::pdf::detail
