// The fonts a page embeds, found by walking its resources (and those of the forms it draws), keyed
// by the MuPDF font objects its text is drawn with: so a character of the page's text can be
// traced back to a font program that the editor may set new words in.
#pragma once

#include "platform/pdf/pdf_font_face.h"
#include "platform/pdf/private/mupdf.h"

#include <map>

namespace quarrix::pdf::detail {

// The page's embedded TrueType and OpenType fonts. A font that cannot be loaded is left out.
std::map<const fz_font*, FontFace> embeddedFonts(fz_context* context, pdf_document* document, pdf_page* page);

}  // namespace quarrix::pdf::detail
