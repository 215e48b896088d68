#include "extension/menu_builder.h"

#include <filesystem>

#include "catalog/file_kind.h"

namespace quarrix {
namespace {

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

SectionFlags allFlags() { return {true, true, true, true, true, true, true, true, true}; }

// The flags one file sets; an empty extension is reported as none.
std::optional<SectionFlags> flagsOfFile(std::string_view path) {
    const std::filesystem::path file(path);
    std::string extension = file.extension().string();
    if (extension.size() < 2) return std::nullopt;
    extension = lowerAscii(extension.substr(1));

    SectionFlags flags;
    flags.lottie = extension == "json" || extension == "lottie";
    flags.markdown = extension == "md" || extension == "markdown";
    const auto kind = fileKind(file);
    flags.document = kind == InputKind::Document && !flags.markdown;
    flags.image = kind == InputKind::Image || kind == InputKind::Gif;
    flags.gif = kind == InputKind::Gif;
    flags.pdf = kind == InputKind::Pdf;
    flags.svg = kind == InputKind::Svg;
    flags.video = kind == InputKind::Video;
    flags.audio = kind == InputKind::Audio;
    return flags;
}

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
    for (const auto& item : items) {
        if (item.isDirectory) return allFlags();
        const auto flags = flagsOfFile(item.path);
        if (!flags) return allFlags();
        merge(result, *flags);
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
    root.children.push_back(entryNode(menuEntries().back()));
    return root;
}

}  // namespace quarrix
