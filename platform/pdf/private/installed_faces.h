// What fontconfig knows of the faces installed on this computer, asked under one lock: the face
// with a PostScript name, the face closest to some families and a style, and the faces that have
// the characters other faces lack. Only faces a copy can embed are answered: TrueType or
// OpenType outlines, in a file of their own or in a collection (.ttc, .otc), whose face then comes
// with its own program cut out of the collection. Colour (bitmap) faces and the named instances
// of variable fonts are passed over.
#pragma once

#include "platform/pdf/pdf_font_face.h"

#include <optional>
#include <string>
#include <vector>

namespace quarrix::pdf::detail {

// The installed face with this PostScript name, or nothing.
std::optional<FontFace> installedFaceNamed(const std::string& postScriptName);

// The first face fontconfig ranks for these families (in order) in the weight and slant of
// `style`, or nothing.
std::optional<FontFace> bestInstalledFace(const std::vector<std::string>& families, const FontFace& style);

// For each character, the face fontconfig ranks first, a sans where it can, among those that have
// it; nothing for a character no installed face has. Answers are kept for the run.
std::vector<std::optional<FontFace>> facesCovering(const std::vector<int>& characters);

}  // namespace quarrix::pdf::detail
