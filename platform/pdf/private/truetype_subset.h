// A TrueType font program cut down to the glyphs a text uses. Glyph numbers stay as they are (the
// others become empty), so a font addressed by glyph number, as an Identity-encoded CID font is,
// draws the same; only the tables a PDF reader needs to draw glyphs are kept. Plain C++ on bytes.
#pragma once

#include <set>
#include <string>

namespace quarrix::pdf::detail {

// The subset of `font` (a TrueType program with glyf outlines) holding `glyphs` and the glyphs
// their composites are built from, plus glyph 0. Returns an empty string when `font` is not such
// a program or is damaged; the caller then embeds it whole.
std::string subsetTrueType(const std::string& font, const std::set<int>& glyphs);

}  // namespace quarrix::pdf::detail
