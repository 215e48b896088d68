// The faces the editor sets its text in: a font file installed on this computer (the text boxes'
// sans, the script faces of typed signatures) or a font program taken from a PDF page, so that
// new words can be set in the very font of the words they replace (or, where the page embeds
// no program a copy can reuse, in the installed face closest to it). Whatever face a text asks
// for, each character is drawn in the first face of its chain that has it: the asked-for face,
// then the standard faces. The copy embeds the faces it uses, so every character the editor
// showed comes back out of the saved file.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrix::pdf {

struct FontFace {
    std::string name;                             // the PostScript name
    std::filesystem::path file;                   // an installed font file, or empty
    int index = 0;                                // the face's place in a collection file (.ttc)
    // The font program itself: when taken from a PDF, or an installed collection's face cut out of
    // it, so that it loads, draws and embeds like a file of one face.
    std::shared_ptr<const std::string> program;
    // A program taken from a PDF: which glyph the page drew for each character, read from the
    // font's ToUnicode map (or its encoding's glyph names). The subsets other programs embed
    // often number their characters by codes of their own, so this is the only way to know which
    // letters they hold. Looked up before the program's own Unicode map; null for none.
    std::shared_ptr<const std::map<int, int>> glyphsByCharacter = nullptr;
    // How the PDF describes the face, for finding an installed face like it.
    bool isSerif = false;
    bool isBold = false;
    bool isItalic = false;

    // The same face: the same face of the same file, or font programs with the same bytes.
    bool operator==(const FontFace& other) const;
    // Identifies the face among others in caches and in a copy's font table.
    std::string key() const;
    // A face with neither file nor program stands for "no face at all" (or for a page's font
    // known only by its name and style): it measures like Helvetica and cannot be embedded.
    bool canBeEmbedded() const;
};

// The installed face with this PostScript name; nothing when it isn't installed.
std::optional<FontFace> installedFace(const std::string& postScriptName);

// The faces every text falls back to, in order: a sans with Helvetica's metrics (what text boxes
// are set in), then a sans that covers many more scripts. Either may be missing.
const std::vector<FontFace>& standardFaces();

// Whether `face` can be embedded in a copy: a TrueType or OpenType font program.
bool isEmbeddable(const std::string& program);

// The faces a text's characters are looked up in, in order: the face it asks for (absent: none),
// then the standard faces; never empty.
struct FaceChain {
    std::vector<FontFace> faces;
    static FaceChain startingWith(const std::optional<FontFace>& face);
    // The same, then for each character of `text` (UTF-8) that none of those faces has, the
    // installed face fontconfig finds for it (a CJK face for Chinese, say), so that only a
    // character no installed face has is left without one.
    static FaceChain forText(const std::optional<FontFace>& face, const std::string& text);
};

// Whether every character of `text` (UTF-8) has a glyph in `face`, line breaks aside, and the
// face has the joining forms of every joining script the text holds.
bool covers(const FontFace& face, const std::string& text);

// The installed face closest to a face taken from a PDF: the same face when it is installed,
// else what fontconfig offers for its family, weight and slant (a serif for a serif); nothing
// when nothing is installed or the face names no family.
std::optional<FontFace> closestInstalledFace(const FontFace& face);

}  // namespace quarrix::pdf
