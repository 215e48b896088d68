/*
 * Checks what the menu builder makes of a selection and which link an entry then yields. One
 * helper flattens a menu to a line of text, so that a table of selections can be compared with
 * expected outlines; the folder and tag tests walk the menu tree instead. The tag and link tests
 * use fixed positions in the entry table, so adding or moving an entry means adjusting both.
 */
#include "extension/menu_builder.h"

#include <gtest/gtest.h>

#include <set>

#include "catalog/tool_link.h"
#include "support/menu_outline.h"

namespace quarrix {
namespace {

// No menu comes back as nullopt, which keeps it apart from an empty outline. The root title is
// checked here because the outline holds only what lies beneath it.
std::optional<std::string> outlineFor(std::vector<SelectedItem> items) {
    const auto menu = buildMenu(items);
    if (!menu) return std::nullopt;
    EXPECT_EQ(menu->title, "Quarrix");
    return outline(*menu);
}

// In these outlines " | " separates top-level items and square brackets hold the entries of a
// submenu.
const std::string imageGroups =
    "Remove Background | Convert Image[to PNG, to JPG, to HEIC] | Compress Images | Resize Images | "
    "Rotate & Flip Images[Rotate Right 90°, Rotate Left 90°, Rotate 180°, Flip Horizontally, Flip Vertically] | "
    "Black & White | Remove Metadata | Images to PDF | Raster to Vector";
const std::string pdfGroups =
    "Edit PDF… | PDF to Images | Merge PDFs | Split PDF | Compress PDF | Make PDF Searchable | "
    "Rotate PDF[Right 90°, Left 90°, 180°] | Password-Protect PDF…";
const std::string audioGroups = "Convert Audio[to MP3, to M4A (AAC), to WAV, to AIFF, to FLAC] | Make MP4 Video";
const std::string open = "Open in Quarrix…";

TEST(MenuBuilder, ShowsTheGroupsThatSuitTheSelection) {
    struct Case {
        const char* name;
        std::vector<SelectedItem> items;
        std::optional<std::string> expected;
    };
    // A mixed selection gets the groups of both kinds, not only shared ones: a PNG with an MP3
    // shows the image groups, text extraction and then the audio groups. Extensions match in
    // capitals too, as README.MD and clip.MOV show.
    const Case cases[] = {
        {"png", {{"/p/a.png"}}, imageGroups + " | Extract Text (OCR) | " + open},
        {"pdf", {{"/p/a.pdf"}}, pdfGroups + " | Extract Text (OCR) | Convert to Markdown | " + open},
        {"svg only exports", {{"/p/a.svg"}}, "SVG to PNG / PDF[to PNG, to PDF] | " + open},
        {"gif is an image too", {{"/p/a.gif"}}, imageGroups + " | Extract Text (OCR) | GIF to Video | " + open},
        {"any json", {{"/p/data.json"}}, "Optimize Lottie | Lottie ⇄ dotLottie | " + open},
        {"capital MD", {{"/p/README.MD"}}, "Markdown to Plain Text | " + open},
        {"txt", {{"/p/notes.txt"}}, "Convert to Markdown | " + open},
        {"png and mp3", {{"/p/a.png"}, {"/p/b.mp3"}}, imageGroups + " | Extract Text (OCR) | " + audioGroups + " | " + open},
        {"video", {{"/p/clip.MOV"}},
         "Compress Video[Smaller File, Balanced, High Quality] | Convert to MP4 | Save Sound as MP3 | Video to GIF | " + open},
        {"unknown extension", {{"/p/a.qqqzz"}}, std::nullopt},
        {"empty list", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outlineFor(c.items), c.expected);
    }
}

TEST(MenuBuilder, FoldersAndNamesWithoutExtensionShowEveryGroup) {
    struct Case {
        const char* name;
        std::vector<SelectedItem> items;
    };
    // The folder flag decides, not the name: a folder called "photos.png" is still a folder.
    const Case cases[] = {
        {"folder", {{"/p/photos", true}}},
        {"folder named like a file", {{"/p/photos.png", true}}},
        {"folder among files", {{"/p/a.png"}, {"/p/photos", true}}},
        {"no extension", {{"/p/Makefile"}}},
        {"trailing dot", {{"/p/name."}}},
        {"hidden file without extension", {{"/p/.bashrc"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto menu = buildMenu(c.items);
        ASSERT_TRUE(menu);
        std::size_t groups = 0;
        // A titled group is one submenu and counts once; an untitled one puts its entries straight
        // on the top level, so two entries count as two. The one added in the check below is the
        // closing "Open in Quarrix…" item, which is in no group.
        for (const auto& group : menuGroups()) groups += group.title ? 1 : group.entries.size();
        EXPECT_EQ(menu->children.size(), groups + 1);
        EXPECT_NE(outline(*menu).find("GIF to Video"), std::string::npos);
    }
    EXPECT_EQ(menuGroups().size(), 19u);
}

TEST(MenuBuilder, TagsRunInTableOrderAndMarkdownSharesOne) {
    const std::vector<SelectedItem> folder = {{"/p", true}};
    const auto menu = buildMenu(folder);
    ASSERT_TRUE(menu);
    std::vector<int> tags;
    // Only items that can be picked are collected: the tag of a submenu's parent is left out.
    for (const auto& node : menu->children) {
        if (node.children.empty()) tags.push_back(node.tag);
        for (const auto& child : node.children) tags.push_back(child.tag);
    }
    std::vector<int> expected;
    // Leaving out 27 gives …, 25, 26, 28, …, so index 27 holds 28. Inserting 26 there yields …,
    // 26, 26, 28, … and brings the list back to 46 tags, one for each entry.
    for (int tag = 0; tag <= 45; ++tag)
        if (tag != 27) expected.push_back(tag);
    expected.insert(expected.begin() + 27, 26);  // "Markdown to Plain Text" right after "Convert to Markdown"
    EXPECT_EQ(tags, expected);
    EXPECT_EQ(menuEntries().size(), 46u);
    EXPECT_EQ(menuEntries()[26].title, "Convert to Markdown");
    EXPECT_EQ(menuEntries()[27].title, "Markdown to Plain Text");
    EXPECT_EQ(menuEntries()[45].action, "open");
}

TEST(MenuBuilder, LinksCarryTheEntryAndEveryPathAndRoundTrip) {
    const std::vector<std::filesystem::path> paths = {"/home/ana/My Photos/été 写真.png", "/home/ana/b&c=d+e.png"};
    // Slashes stay readable, while a space becomes %20 and "&" becomes %26; left bare, that "&"
    // would end the path and begin another parameter.
    EXPECT_EQ(menuLink(2, paths),
              "quarrix://run?action=convert&setting=jpg&path=/home/ana/My%20Photos/%C3%A9t%C3%A9%20%E5%86%99%E7%9C%9F.png"
              "&path=/home/ana/b%26c%3Dd%2Be.png");
    const auto request = ToolLink::parse(*menuLink(2, paths));
    ASSERT_TRUE(request);
    EXPECT_EQ(*request, (ToolLink::Request{"convert", "jpg", paths}));

    // Both Markdown entries lead to the same link, which is why the menu can give them one tag.
    EXPECT_EQ(menuLink(27, paths), menuLink(26, paths));
    EXPECT_EQ(menuLink(45, paths), ToolLink::url("open", std::nullopt, paths));
    // With 46 entries the last valid tag is 45, so 46 is the first one past the end. A valid tag
    // without paths gives no link either.
    for (const int tag : {-1, 46, 1000}) EXPECT_EQ(menuLink(tag, paths), std::nullopt) << tag;
    EXPECT_EQ(menuLink(0, {}), std::nullopt);
}

TEST(MenuBuilder, EveryEntryNamesAToolTheApplicationKnows) {
    for (const auto& entry : menuEntries()) {
        SCOPED_TRACE(entry.title);
        // Opening the application is an action but not a tool, so it is accepted by name before
        // the tool lookup.
        EXPECT_TRUE(entry.action == ToolLink::openAction || toolFromRawValue(entry.action));
    }
}

}  // namespace
}  // namespace quarrix
