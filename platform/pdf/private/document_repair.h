// Damage that MuPDF reads past but that would send it astray later: page counts that the page
// tree only claims, and stream lengths that make its writer recurse without end, both set right
// in the opened document (never in the file it came from); and a repair that could not bring the
// pages back, which is refused.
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

// For a document MuPDF had to repair: throws PdfFailure Damaged when what the repair rebuilt
// can't be what the pages showed. An encrypted file cut before its trailer loses /Encrypt and
// /ID with it; repaired, it reads every stream and string still encrypted as if it were plain,
// and every copy, picture or text made from it is blank. So the repair is refused when it left an
// encryption dictionary behind that the trailer no longer names, or when a page's content stream
// does not decode. Costs one pass over the objects and one decode of each page's contents, paid
// only by repaired files; no page is drawn.
void checkRepair(fz_context* context, pdf_document* document);

}  // namespace quarrix::pdf::detail
