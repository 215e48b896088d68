/*
 * Holds the fixed table of menu groups and turns a chosen entry into a link for the program.
 * menuGroups builds the table once, and menuEntries flattens it into one list whose positions
 * serve as the tags. menuTag goes from an entry to its position when the menu is built, and
 * menuLink goes from the position back to the entry when one is chosen. Both directions must
 * therefore use the same list in the same order.
 */
#include "extension/menu_table.h"

#include "catalog/tool_link.h"

namespace quarrix {
namespace {

using S = MenuSection;

// Takes the title from the catalog; the overload below is for entries whose menu wording differs
// or that need a title for one setting. Without a setting, the link is built from the action alone
// and the paths.
MenuEntry entry(Tool tool, std::optional<std::string> setting = std::nullopt) {
    return {std::string(title(tool)), std::string(rawValue(tool)), std::move(setting)};
}

MenuEntry entry(std::string entryTitle, Tool tool, std::optional<std::string> setting = std::nullopt) {
    return {std::move(entryTitle), std::string(rawValue(tool)), std::move(setting)};
}

MenuGroup untitled(MenuSection section, std::vector<MenuEntry> entries) {
    return {section, std::nullopt, std::nullopt, std::move(entries)};
}

MenuGroup titled(MenuSection section, std::string groupTitle, Tool icon, std::vector<MenuEntry> entries) {
    return {section, std::move(groupTitle), icon, std::move(entries)};
}

// The order here is the order on screen and also fixes the tags, so inserting or moving a row
// renumbers the entries after it. A section may appear in several groups: untitled ones place
// their entries directly in the menu, which lets single entries stand between submenus. The same
// setting may serve different tools, such as "png" for Convert and ExportSVG, because the action
// is compared with it.
std::vector<MenuGroup> makeGroups() {
    return {
        untitled(S::Image, {entry(Tool::RemoveBackground)}),
        titled(S::Image, "Convert Image", Tool::Convert,
               {entry("to PNG", Tool::Convert, "png"), entry("to JPG", Tool::Convert, "jpg"),
                entry("to HEIC", Tool::Convert, "heic")}),
        untitled(S::Image, {entry("Compress Images", Tool::Compress), entry("Resize Images", Tool::Resize)}),
        titled(S::Image, "Rotate & Flip Images", Tool::Rotate,
               {entry("Rotate Right 90°", Tool::Rotate, "rotateRight"), entry("Rotate Left 90°", Tool::Rotate, "rotateLeft"),
                entry("Rotate 180°", Tool::Rotate, "rotate180"), entry("Flip Horizontally", Tool::Rotate, "flipHorizontal"),
                entry("Flip Vertically", Tool::Rotate, "flipVertical")}),
        untitled(S::Image, {entry(Tool::Grayscale), entry(Tool::StripMetadata), entry(Tool::ImagesToPDF),
                            entry(Tool::Vectorize)}),
        untitled(S::Pdf, {entry("Edit PDF…", Tool::EditPDF)}),
        untitled(S::Pdf, {entry(Tool::PdfToImages), entry(Tool::MergePDFs), entry(Tool::SplitPDF),
                          entry(Tool::CompressPDF), entry(Tool::OcrPDF)}),
        titled(S::Pdf, "Rotate PDF", Tool::RotatePDF,
               {entry("Right 90°", Tool::RotatePDF, "rotateRight"), entry("Left 90°", Tool::RotatePDF, "rotateLeft"),
                entry("180°", Tool::RotatePDF, "rotate180")}),
        untitled(S::Pdf, {entry("Password-Protect PDF…", Tool::ProtectPDF)}),
        untitled(S::Any, {entry(Tool::ExtractText)}),
        untitled(S::Document, {entry("Convert to Markdown", Tool::Markdown)}),
        untitled(S::Markdown, {entry("Markdown to Plain Text", Tool::Markdown)}),
        untitled(S::Lottie, {entry(Tool::OptimizeLottie), entry(Tool::DotLottie)}),
        titled(S::Svg, "SVG to PNG / PDF", Tool::ExportSVG,
               {entry("to PNG", Tool::ExportSVG, "png"), entry("to PDF", Tool::ExportSVG, "pdf")}),
        titled(S::Video, "Compress Video", Tool::CompressVideo,
               {entry("Smaller File", Tool::CompressVideo, "smaller"), entry("Balanced", Tool::CompressVideo, "balanced"),
                entry("High Quality", Tool::CompressVideo, "high")}),
        untitled(S::Video, {entry("Convert to MP4", Tool::VideoToMP4), entry("Save Sound as MP3", Tool::VideoToMP3),
                            entry(Tool::VideoToGIF)}),
        titled(S::Audio, "Convert Audio", Tool::ConvertAudio,
               {entry("to MP3", Tool::ConvertAudio, "mp3"), entry("to M4A (AAC)", Tool::ConvertAudio, "m4a"),
                entry("to WAV", Tool::ConvertAudio, "wav"), entry("to AIFF", Tool::ConvertAudio, "aiff"),
                entry("to FLAC", Tool::ConvertAudio, "flac")}),
        untitled(S::Audio, {entry("Make MP4 Video", Tool::AudioToVideo)}),
        untitled(S::Gif, {entry(Tool::GifToVideo)}),
    };
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference; the language makes that first call safe from several threads.
const std::vector<MenuGroup>& menuGroups() {
    static const std::vector<MenuGroup> groups = makeGroups();
    return groups;
}

const std::vector<MenuEntry>& menuEntries() {
    static const std::vector<MenuEntry> entries = [] {
        std::vector<MenuEntry> result;
        // Entries are copied in table order without their group, so "Remove background" has tag 0
        // and the three Convert Image entries have 1, 2 and 3.
        for (const auto& group : menuGroups()) result.insert(result.end(), group.entries.begin(), group.entries.end());
        // Added after all the groups because buildMenu takes the last element as the closing
        // entry.
        result.push_back({"Open in Quarrix…", std::string(ToolLink::openAction), std::nullopt});
        return result;
    }();
    return entries;
}

// Matches on action and setting, not on title. The two Markdown entries have the same action and
// no setting, so both get the position of the first; the link is the same for either.
int menuTag(const MenuEntry& entry) {
    const auto& entries = menuEntries();
    for (std::size_t index = 0; index < entries.size(); ++index)
        if (entries[index].action == entry.action && entries[index].setting == entry.setting)
            return static_cast<int>(index);
    return 0;
}

// Gives nothing for a tag outside the list, including the -1 of submenus and the root, and nothing
// without paths, even for the "Open in Quarrix…" entry. With 46 entries, tag 45 is the last that
// gives a link.
std::optional<std::string> menuLink(int tag, const std::vector<std::filesystem::path>& paths) {
    const auto& entries = menuEntries();
    if (tag < 0 || static_cast<std::size_t>(tag) >= entries.size() || paths.empty()) return std::nullopt;
    const MenuEntry& entry = entries[static_cast<std::size_t>(tag)];
    return ToolLink::url(entry.action, entry.setting, paths);
}

}  // namespace quarrix
