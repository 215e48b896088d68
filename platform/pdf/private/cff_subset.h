// An OpenType font program with CFF outlines cut down to the glyphs a text uses. Glyph numbers
// stay as they are (the others become empty charstrings, and subroutines no kept glyph calls
// become empty too), so a font addressed by glyph number, as an Identity-encoded CID font is,
// draws the same. A CID-keyed font (the CJK faces) gets the identity charset, so that the CID a
// reader looks up is the glyph number. Plain C++ on bytes.
#pragma once

#include <set>
#include <string>

namespace quarrix::pdf::detail {

// The subset of `font` (an 'OTTO' program with Type 2 charstrings) holding `glyphs` and glyph 0.
// Returns an empty string for any other program or a damaged one; the caller then embeds it whole.
std::string subsetOpenTypeCff(const std::string& font, const std::set<int>& glyphs);

}  // namespace quarrix::pdf::detail
