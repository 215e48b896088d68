// The one door to MuPDF for this layer: its C headers, the per-thread context and the guard that
// turns MuPDF's setjmp errors into PdfFailure right after the C calls. Only files of this folder
// include it.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "platform/pdf/pdf_failure.h"

#include <memory>

namespace quarrix::pdf::detail {

// The calling thread's own context, cloned once from the shared base context (which holds the
// locks, the resource store and the silenced warning callbacks). A document, image or bitmap is
// bound to the context it was made with and so to its thread; it must never cross threads.
fz_context* threadContext();

// Turns the error just caught on `context` into our exception kind and detail.
PdfFailure caughtFailure(fz_context* context);

// Runs `body` (C calls only: no C++ object with a destructor, nothing that throws) under
// fz_try and throws PdfFailure after the block when MuPDF raised an error. Values the body
// produces must be stored through references into the caller's frame, never in locals here,
// because the jump back does not preserve this frame's registers.
template <typename Body>
void guarded(fz_context* context, const Body& body) {
    bool failed = false;
    fz_try(context) { body(); }
    fz_catch(context) { failed = true; }
    if (failed) throw caughtFailure(context);
}

template <auto Free>
struct DropWith {
    fz_context* context = nullptr;
    template <typename T>
    void operator()(T* handle) const { Free(context, handle); }
};

using PdfObjectHandle = std::unique_ptr<pdf_obj, DropWith<pdf_drop_obj>>;
using BufferHandle = std::unique_ptr<fz_buffer, DropWith<fz_drop_buffer>>;
using ImageHandle = std::unique_ptr<fz_image, DropWith<fz_drop_image>>;
using PixmapHandle = std::unique_ptr<fz_pixmap, DropWith<fz_drop_pixmap>>;
inline void dropPdfPage(fz_context* context, pdf_page* page) { fz_drop_page(context, &page->super); }
using PageHandle = std::unique_ptr<pdf_page, DropWith<dropPdfPage>>;

}  // namespace quarrix::pdf::detail
