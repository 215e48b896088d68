/*
 * Asks fontconfig for installed faces and answers with the first one that embeddableFace accepts.
 * The three public functions each take the lock, build a pattern, and walk the list or ranking
 * fontconfig returns; embeddableFace checks the pattern's properties, then the font file's own
 * first bytes, and for a collection attaches the face cut out by collectionFace. Answers by name
 * and by character are kept in static maps, misses included, so a font installed during the run
 * may go unseen. Those maps and the cut faces rely on the same lock.
 */
#include "platform/pdf/private/installed_faces.h"

#include "platform/pdf/private/sfnt.h"

#include <fontconfig/fontconfig.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>

namespace quarrix::pdf::detail {

namespace {

// Fontconfig's answers, and what is kept of them, are shared by every thread.
std::mutex& fontconfigLock() {
    // The mutex is not recursive: the public functions take it and the helpers run with it held,
    // so a public function that called another would deadlock.
    static std::mutex lock;
    return lock;
}

// The first four bytes of the face at `index` of a font file, read through a collection's
// directory; empty when the file has no such face. `isCollection` tells which it was.
std::string faceTag(const std::filesystem::path& file, int index, bool& isCollection) {
    std::ifstream stream(file, std::ios::binary);
    std::string head(12, '\0');
    isCollection = false;
    if (!stream.read(head.data(), 12)) return {};
    // The parameter hides the function of the same name, hence the qualification. A file that is
    // no collection has just face 0.
    if (!detail::isCollection(head)) return index == 0 ? head.substr(0, 4) : std::string();
    isCollection = true;
    if (index < 0 || static_cast<std::uint32_t>(index) >= read32(head, 8)) return {};
    std::string offset(4, '\0');
    // The collection's header takes 12 bytes, followed by one 4-byte offset per face: the offset
    // of face 2 is at byte 20.
    stream.seekg(12 + 4 * static_cast<std::streamoff>(index));
    if (!stream.read(offset.data(), 4)) return {};
    std::string tag(4, '\0');
    stream.seekg(static_cast<std::streamoff>(read32(offset, 0)));
    return stream.read(tag.data(), 4) ? tag : std::string();
}

// A collection's face as a program of its own, cut out once for the run (the file is read
// whole anyway by every library that loads it). Null when it cannot be read.
std::shared_ptr<const std::string> collectionFace(const std::filesystem::path& file, int index) {
    // Reached with the fontconfig lock held, which guards this map. A null result is kept too, so
    // a face that could not be cut is not tried again; a cut one stays in memory for the run,
    // shared by the FontFace values that point to it.
    static std::map<std::pair<std::string, int>, std::shared_ptr<const std::string>> cut;
    const auto key = std::make_pair(file.string(), index);
    if (const auto known = cut.find(key); known != cut.end()) return known->second;
    std::ifstream stream(file, std::ios::binary);
    const std::string collection((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    std::string face = sfntFace(collection, index);
    auto program = face.empty() ? nullptr : std::make_shared<const std::string>(std::move(face));
    cut.emplace(key, program);
    return program;
}

// The face a fontconfig pattern describes, when a copy can embed it.
std::optional<FontFace> embeddableFace(FcPattern* font) {
    FcChar8* path = nullptr;
    FcChar8* postScriptName = nullptr;
    int index = 0;
    FcBool isColor = FcFalse;
    if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch || !path) return std::nullopt;
    if (FcPatternGetString(font, FC_POSTSCRIPT_NAME, 0, &postScriptName) != FcResultMatch || !postScriptName)
        return std::nullopt;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    // A variable font's named instances share its outlines, which draw its default instance.
    if (index >> 16 != 0) return std::nullopt;
    if (FcPatternGetBool(font, FC_COLOR, 0, &isColor) == FcResultMatch && isColor) return std::nullopt;
    FontFace face;
    face.name = reinterpret_cast<const char*>(postScriptName);
    face.file = reinterpret_cast<const char*>(path);
    face.index = index;
    bool isCollection = false;
    const std::string tag = faceTag(face.file, index, isCollection);
    // The length is given because the tag starts with a zero byte, where a plain C string would
    // end. An empty tag, from an unreadable file or a missing face, matches none of the three and
    // is refused.
    if (tag != std::string_view("\0\1\0\0", 4) && tag != "true" && tag != "OTTO") return std::nullopt;
    if (isCollection) {
        face.program = collectionFace(face.file, index);
        if (!face.program) return std::nullopt;
    }
    return face;
}

// A pattern fontconfig fills in as it would for an application asking for it; owned by the caller.
FcPattern* preparedPattern(FcPattern* pattern) {
    // The configuration's rules come before the defaults, which fill in what is still unset;
    // fontconfig expects both steps before a pattern is sorted.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

void lookUpCovering(const std::vector<int>& characters, std::map<int, std::optional<FontFace>>& known) {
    std::set<int> pending(characters.begin(), characters.end());
    // Each character starts as a miss, so one that no embeddable face has, such as an emoji found
    // just in a colour font, is remembered as having none.
    for (const int character : pending) known[character] = std::nullopt;
    FcCharSet* wanted = FcCharSetCreate();
    for (const int character : pending) FcCharSetAddChar(wanted, static_cast<FcChar32>(character));
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    preparedPattern(pattern);
    // Sorting is asked for without trimming (FcFalse). Trimming drops faces that add no new
    // characters to those ranked before them, which could lose an embeddable face behind one that
    // embeddableFace refuses.
    FcResult result = FcResultNoMatch;
    // Ranked by how many of the characters each face has first, then by family and language.
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    for (int i = 0; sorted && i < sorted->nfont && !pending.empty(); ++i) {
        FcCharSet* has = nullptr;
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !has) continue;
        std::vector<int> here;
        for (const int character : pending)
            if (FcCharSetHasChar(has, static_cast<FcChar32>(character))) here.push_back(character);
        if (here.empty()) continue;
        const auto face = embeddableFace(sorted->fonts[i]);
        if (!face) continue;
        // Erasing goes through the copy in `here`, as `pending` cannot lose elements while it is
        // being walked. If the first face has A and the second A and B, A stays with the first and
        // B gets the second.
        for (const int character : here) {
            known[character] = face;
            pending.erase(character);
        }
    }
    if (sorted) FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    FcCharSetDestroy(wanted);
}

}  // namespace

std::optional<FontFace> installedFaceNamed(const std::string& postScriptName) {
    const std::lock_guard guard(fontconfigLock());
    static std::map<std::string, std::optional<FontFace>> found;
    if (const auto known = found.find(postScriptName); known != found.end()) return known->second;
    std::optional<FontFace> face;
    if (FcInit()) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(postScriptName.c_str()));
        // The listed patterns carry just these properties, the ones embeddableFace reads. Without
        // FC_INDEX it would take each face for face 0, and without FC_COLOR it would let colour
        // faces through.
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_POSTSCRIPT_NAME, FC_COLOR, nullptr);
        FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
        for (int i = 0; fonts && i < fonts->nfont && !face; ++i) face = embeddableFace(fonts->fonts[i]);
        if (fonts) FcFontSetDestroy(fonts);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
    found.emplace(postScriptName, face);
    return face;
}

std::optional<FontFace> bestInstalledFace(const std::vector<std::string>& families, const FontFace& style) {
    const std::lock_guard guard(fontconfigLock());
    if (!FcInit()) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    for (const std::string& family : families)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, style.isBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, style.isItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    preparedPattern(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    std::optional<FontFace> found;
    // The ranking goes on past the wanted families, so with none of them installed the answer can
    // be a face of another family.
    for (int i = 0; sorted && i < sorted->nfont && !found; ++i) found = embeddableFace(sorted->fonts[i]);
    if (sorted) FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    return found;
}

std::vector<std::optional<FontFace>> facesCovering(const std::vector<int>& characters) {
    const std::lock_guard guard(fontconfigLock());
    static std::map<int, std::optional<FontFace>> known;
    std::vector<int> asked;
    for (const int character : characters)
        if (!known.count(character)) asked.push_back(character);
    if (!asked.empty()) {
        if (FcInit()) lookUpCovering(asked, known);
        else
            for (const int character : asked) known[character] = std::nullopt;
    }
    std::vector<std::optional<FontFace>> faces;
    // Every character has an entry by now, so the answers match `characters` in order and length,
    // repeats included.
    for (const int character : characters) faces.push_back(known[character]);
    return faces;
}

}  // namespace quarrix::pdf::detail
