// The editor's font faces as HarfBuzz fonts, so text is shaped (Arabic letters joined, marks
// placed, kerning applied) by the same character map the copy's fonts are written with. A face
// taken from a PDF answers characters through its own character map when that is a Unicode one,
// and through the page's ToUnicode map turned round (FontFace::glyphsByCharacter) first.
#pragma once

#include "platform/pdf/pdf_font_face.h"

#include <hb-ot.h>
#include <hb.h>

namespace quarrix::pdf::detail {

// The face ready for shaping; owned by a process-wide cache, never destroyed by the caller.
// Null for a face with neither file nor program, or one HarfBuzz cannot read.
hb_font_t* shapingFont(const FontFace& face);

// The glyph of `character` in `face`, 0 when the face lacks it.
int glyphOf(const FontFace& face, int character);

// Whether the face has the joining forms of `script` (initial, medial and final forms in its
// glyph substitutions), without which a joining script is drawn as unjoined letters.
bool hasJoiningForms(const FontFace& face, hb_script_t script);

// Whether `character` joins its neighbours (Arabic, Syriac, N'Ko, Mongolian letters …).
bool joins(int character);

}  // namespace quarrix::pdf::detail
