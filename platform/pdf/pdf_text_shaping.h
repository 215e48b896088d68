// Turning a line of text into glyphs placed as a reader draws them: each character in the first
// face of a chain that has it (and, for a joining script, has its joining forms), ordered by the
// Unicode bidirectional algorithm, and shaped, so Arabic letters join, marks sit on their
// letters and right-to-left words run from right to left. Each glyph carries the characters it
// stands for, in the order they were typed, which is what a copy's ToUnicode map must give back
// so extraction reads the text as it was written.
//
// Text boxes, replaced words, typed signatures and form fields all set their text through here
// (text boxes by way of layoutText), so the page view and the copy draw the same glyphs.
#pragma once

#include "platform/pdf/pdf_font_face.h"

#include <string>
#include <vector>

namespace quarrix::pdf {

struct ShapedGlyph {
    size_t face = 0;       // in the chain
    int glyph = 0;         // the face's glyph number; 0 for a character no face has (drawn as a blank)
    double advance = 0;    // points
    double xOffset = 0;    // points from the pen position, x right
    double yOffset = 0;    // y up
    // The characters the glyph stands for, in logical order: one for most glyphs, several for a
    // ligature, none for the second and later glyphs of one character.
    std::vector<int> characters;
    size_t cluster = 0;    // the index of its first character in the shaped text
};

enum class TextDirection { Automatic, LeftToRight, RightToLeft };

struct ShapedLine {
    std::vector<ShapedGlyph> glyphs;  // left to right, as drawn
    double width = 0;                 // the sum of the advances
    TextDirection direction = TextDirection::LeftToRight;  // the paragraph's, as resolved
    int missing = 0;                  // the first character no face has; 0 for none
};

// Shapes one line (no line breaks) of Unicode characters set in `chain` at `fontSize` points.
// `direction` is the paragraph's: Automatic takes it from the first strong character, so a line
// of a wrapped paragraph passes the direction the paragraph resolved to.
ShapedLine shapeLine(const std::u32string& text, const FaceChain& chain, double fontSize,
                     TextDirection direction = TextDirection::Automatic);

// The same for UTF-8 text.
ShapedLine shapeLine(const std::string& text, const FaceChain& chain, double fontSize,
                     TextDirection direction = TextDirection::Automatic);

// One line of text as a page draws it, left to right (the order in which PDF text extraction
// gives a line's characters), put back in the order it was typed: right-to-left runs are turned
// round by the inverse bidirectional algorithm. A line without right-to-left characters comes
// back unchanged.
std::string typedOrder(const std::string& drawnLine);

}  // namespace quarrix::pdf
