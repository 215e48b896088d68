// The calling thread's loaded copies of the editor's font faces. Measuring a text box happens on
// every repaint, so each face is read from disk (or from its program) once per thread and kept.
#pragma once

#include "platform/pdf/pdf_font_face.h"
#include "platform/pdf/private/mupdf.h"

namespace quarrix::pdf::detail {

// The face loaded on this thread's context; owned by the thread's cache, never dropped by the
// caller. Throws PdfFailure when the face's file or program cannot be read as a font.
fz_font* loadedFont(const FontFace& face);

// The glyph of `character` in `font`, 0 when the font lacks it.
int glyphOf(fz_context* context, fz_font* font, int character);

}  // namespace quarrix::pdf::detail
