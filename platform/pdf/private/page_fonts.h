// The fonts a page uses, found by walking its resources (and those of the forms it draws), keyed
// by the MuPDF font objects its text is drawn with: so a character of the page's text can be
// traced back to a font program that the editor may set new words in.
#pragma once

#include "platform/pdf/pdf_font_face.h"
#include "platform/pdf/private/mupdf.h"

#include <map>

namespace quarrix::pdf::detail {

// The page's fonts. An embedded TrueType or OpenType font comes with its program (and the
// characters its glyphs stand for); any other (not embedded, Type 1, bare CFF) only with its name
// and style, which is enough to find an installed face like it. A font that cannot be loaded is
// left out.
std::map<const fz_font*, FontFace> pageFonts(fz_context* context, pdf_document* document, pdf_page* page);

}  // namespace quarrix::pdf::detail
