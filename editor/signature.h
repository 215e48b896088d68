// A saved signature: the user's handwriting, or their name typed in a script font. Placed on a
// page as an ordinary annotation; nothing here signs a document cryptographically.
#pragma once

#include "catalog/uuid.h"

#include "editor/editor_page.h"

#include <optional>
#include <string>
#include <vector>

namespace quarrix::editor {

struct Signature {
    enum class Kind { Drawn, Typed };

    std::string id;  // an upper-case hyphenated UUID
    Kind kind = Kind::Drawn;
    // Drawn: points normalised to the drawing's box, x 0…1 left to right, y 0…1 bottom to top.
    std::vector<std::vector<pdf::Point>> strokes;
    double aspect = 3;  // width ÷ height
    std::string text;
    std::string fontName;
    double created = 0;  // seconds since 2001-01-01 00:00:00 UTC

    static constexpr const char* annotationName = "Signature (Quarrix)";

    // From the pad's strokes (y down); nothing when there is no point at all.
    static std::optional<Signature> drawn(const std::vector<std::vector<pdf::Point>>& strokes);
    // Nothing when the name is empty once trimmed.
    static std::optional<Signature> typed(const std::string& name, const std::string& fontName);

    // The script faces a typed signature can be set in, by PostScript name, in the order the
    // signature sheet offers them.
    static constexpr const char* scriptFontNames[] = {"DancingScript", "Kristi", "KaushanScript-Regular", "breipfont"};

    // The face a typed signature is set in: its own when installed, else the first installed
    // script face, else none (the standard faces).
    std::optional<pdf::FontFace> face() const;

    // The annotation of this signature about `width` points wide, centred on `center` and kept
    // inside `cropBox`: ink for a drawn one, a text box of the name for a typed one (set in its
    // face, sized so that the name is `width` wide, from 12 to 96 points).
    AnnotationRef annotation(double width, pdf::Point center, pdf::Color color, pdf::Rect cropBox) const;

    bool operator==(const Signature&) const = default;

private:
    AnnotationRef typedAnnotation(double width, pdf::Point center, pdf::Color color, pdf::Rect cropBox) const;
};

// Moves `rect` to lie 12 points inside `box` where it fits, keeping its size.
pdf::Rect keepInside(pdf::Rect rect, pdf::Rect box);

double secondsSince2001();

}  // namespace quarrix::editor
