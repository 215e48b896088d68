// The script fonts a typed signature can be set in. They come from Debian's font packages
// (fonts-dancingscript, fonts-kristi, fonts-kaushanscript, fonts-breip) and
// are found through the desktop's font configuration when the list is first asked for; a font
// installed later shows up after a restart. Any of them may be missing, and so may all of them:
// then typed signatures cannot be made, and stored ones fall back to another face.
//
// A font is named by its PostScript name, the name stored with a typed signature in the library.
#pragma once

#include "editor/signature.h"

#include <QFont>
#include <QString>

#include <string>
#include <vector>

namespace quarrix::editor {

struct SignatureFont {
    QString title;               // shown to the user
    std::string postScriptName;  // stored with typed signatures

    const std::string& id() const { return postScriptName; }
    bool operator==(const SignatureFont&) const = default;

    // The installed candidates, in their fixed order; computed once per run, possibly empty.
    static const std::vector<SignatureFont>& all();
};

// The font with that PostScript name at the pixel size, or the interface font at that size when
// no such font is installed.
QFont scriptFont(const std::string& postScriptName, qreal pixelSize);

// The font a stored typed signature is set in: its own, else the first installed script font,
// else the interface font. A library written on another computer may name a font this one lacks.
QFont typedSignatureFont(const std::string& postScriptName, qreal pixelSize);

// The size at which a typed signature's name is `width` wide, from its width when set at size 100;
// held to 12…96 so a one-letter name doesn't become a poster nor a long one a footnote.
double typedSignatureSize(double widthAtHundred, double width);
// The same for a typed signature, measured in its font (typedSignatureFont), for placing it.
double typedSignatureSize(const Signature& signature, double width);

}  // namespace quarrix::editor
