/*
 * Turns the selected paths into a set of flags by their extensions, then copies the menu groups
 * those flags allow into a tree of nodes. sectionFlags does the first half, merging the flags of
 * each extension it meets, and buildMenu the second, asking SectionFlags::shows about each group.
 * The nodes carry tags from menuTag, so a click can later be traced back to its table entry
 * through menuLink.
 */
#include "extension/menu_builder.h"

#include <filesystem>
#include <unordered_map>

#include "catalog/file_kind.h"

namespace quarrix {
namespace {

// Changes A to Z only, whatever the locale, so the bytes of a UTF-8 name pass through untouched.
std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Filled by position, one value per flag in SectionFlags. A flag added there stays false here
// until another true is added.
SectionFlags allFlags() { return {true, true, true, true, true, true, true, true, true}; }

// The lower-case extension of a path's last name; empty for none ("Makefile", "name.", and a
// hidden file's leading dot, as in ".bashrc", starts no extension).
std::string lowerExtension(std::string_view path) {
    // Cutting at the last slash first keeps a dot in a folder's name out of it: "/home/v1.2/notes"
    // has no extension, while "a.tar.GZ" gives "gz".
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return lowerAscii(std::string(name.substr(dot + 1)));
}

// The flags a file with this (non-empty, lower-case) extension sets.
SectionFlags flagsOfExtension(const std::string& extension) {
    SectionFlags flags;
    flags.lottie = extension == "json" || extension == "lottie";
    flags.markdown = extension == "md" || extension == "markdown";
    // The catalog is given an invented name, since only the extension matters here.
    const auto kind = fileKind(std::filesystem::path("file." + extension));
    // Markdown is kept out of the documents, so a .md file alone is not offered "Convert to
    // Markdown"; this line needs flags.markdown already set.
    flags.document = kind == InputKind::Document && !flags.markdown;
    // A GIF counts as an image as well, so it gets the image groups and its own.
    flags.image = kind == InputKind::Image || kind == InputKind::Gif;
    flags.gif = kind == InputKind::Gif;
    flags.pdf = kind == InputKind::Pdf;
    flags.svg = kind == InputKind::Svg;
    flags.video = kind == InputKind::Video;
    flags.audio = kind == InputKind::Audio;
    return flags;
}

// Flags are only ever added, so the order of the files doesn't matter. Each flag needs its line
// here, or a selection would lose it.
void merge(SectionFlags& into, const SectionFlags& flags) {
    into.image |= flags.image;
    into.pdf |= flags.pdf;
    into.svg |= flags.svg;
    into.video |= flags.video;
    into.audio |= flags.audio;
    into.gif |= flags.gif;
    into.lottie |= flags.lottie;
    into.markdown |= flags.markdown;
    into.document |= flags.document;
}

MenuNode entryNode(const MenuEntry& entry) { return {entry.title, menuTag(entry), std::nullopt, {}}; }

}  // namespace

bool SectionFlags::shows(MenuSection section) const {
    switch (section) {
    case MenuSection::Image: return image;
    case MenuSection::Pdf: return pdf;
    // Any means an image or a PDF, not every kind of file; the document section likewise opens for
    // PDFs.
    case MenuSection::Any: return image || pdf;
    case MenuSection::Document: return document || pdf;
    case MenuSection::Markdown: return markdown;
    case MenuSection::Lottie: return lottie;
    case MenuSection::Svg: return svg;
    case MenuSection::Video: return video;
    case MenuSection::Audio: return audio;
    case MenuSection::Gif: return gif;
    }
    return false;
}

SectionFlags sectionFlags(std::span<const SelectedItem> items) {
    SectionFlags result;
    // A large selection holds few extensions: each is looked up once.
    std::unordered_map<std::string, SectionFlags> seen;
    for (const auto& item : items) {
        // With every flag set no later file could add anything, so the loop ends here, and the
        // same goes for a missing extension below.
        if (item.isDirectory) return allFlags();
        std::string extension = lowerExtension(item.path);
        if (extension.empty()) return allFlags();
        auto found = seen.find(extension);
        if (found == seen.end()) {
            // Worked out in its own statement because the next one moves the extension into the
            // map.
            const SectionFlags flags = flagsOfExtension(extension);
            found = seen.emplace(std::move(extension), flags).first;
        }
        merge(result, found->second);
    }
    return result;
}

std::optional<MenuNode> buildMenu(std::span<const SelectedItem> items) {
    const SectionFlags flags = sectionFlags(items);
    if (!flags.any()) return std::nullopt;

    MenuNode root{"Quarrix", -1, std::nullopt, {}};
    for (const auto& group : menuGroups()) {
        if (!flags.shows(group.section)) continue;
        if (group.title) {
            MenuNode submenu{*group.title, -1, group.icon, {}};
            for (const auto& entry : group.entries) submenu.children.push_back(entryNode(entry));
            root.children.push_back(std::move(submenu));
        } else {
            for (const auto& entry : group.entries) root.children.push_back(entryNode(entry));
        }
    }
    // Relies on menuEntries ending with the "Open in Quarrix…" entry, which belongs to no group
    // and so is not added by the loop.
    root.children.push_back(entryNode(menuEntries().back()));
    return root;
}

}  // namespace quarrix
