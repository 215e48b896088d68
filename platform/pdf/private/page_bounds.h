// Where a page's boxes lie in MuPDF's page space (points, origin at the top left of the visible
// box, y down, the page's /Rotate and /UserUnit applied), for measuring and drawing a page by
// either box.
#pragma once

#include "platform/pdf/pdf_document.h"
#include "platform/pdf/private/mupdf.h"

namespace quarrix::pdf::detail {

// Raises MuPDF errors: call inside guarded().
fz_rect pageBounds(fz_context* context, pdf_obj* page, PageBox box);

}  // namespace quarrix::pdf::detail
