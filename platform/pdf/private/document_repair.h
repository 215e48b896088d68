// Damage that MuPDF reads past but that would send it astray later: page counts that the page
// tree only claims, and stream lengths that make its writer recurse without end. Both are set
// right in the opened document (never in the file it came from).
#pragma once

#include "platform/pdf/private/mupdf.h"

#include <cstdint>

namespace quarrix::pdf::detail {

// Walks the page tree the way MuPDF's page lookup does (every kid that is not a tree node is a
// page) and sets each node's /Count to the pages really under it, so a file claiming two
// billion pages over one has one. Throws PdfFailure Damaged when the tree loops, lists a kid
// that is no dictionary (a page that could never load) or lists one page object thousands of
// times. Returns the number of pages.
std::int64_t settlePageTree(fz_context* context, pdf_document* document);

// Gives every stream whose /Length is no number, or a negative one, its real length.
void settleStreamLengths(fz_context* context, pdf_document* document);

}  // namespace quarrix::pdf::detail
