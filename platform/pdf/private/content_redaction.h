// Removing what lies under opaque covers from a page's content, for good: the glyphs whose box
// (the font's real advance, ascent and descent) has its centre under a cover, the pixels of
// pictures under it, and the paths and forms that lie wholly under it; links wholly under a
// cover go too. Everything else is kept as it was. A form XObject the covers reach is rewritten
// for this page only; other pages (and other uses on this page that the covers miss) keep the
// original.
//
// Content that cannot be cut exactly (a stencil mask under a cover, forms nested beyond reason)
// stops the whole operation with an error whose message starts with `redactionFailurePrefix`,
// rather than losing what the user did not cover.
#pragma once

#include "platform/pdf/private/mupdf.h"

namespace quarrix::pdf::detail {

inline constexpr const char* redactionFailurePrefix = "cannot cut exactly: ";

// Covers are in the page's user space. C calls only; throws through MuPDF.
void redactPageContent(fz_context* context, pdf_document* document, int pageIndex, const fz_rect* covers,
                       int coverCount);

}  // namespace quarrix::pdf::detail
