/*
 * Pins down the sidebar's rules as plain functions, with no widget involved. Folded categories
 * travel as one comma-separated string that each toggle takes in and returns rewritten, and the
 * other functions turn that state, row frames or counts into the tools and texts to show. The
 * expected totals and wordings are literal, so adding a tool or renaming a category means updating
 * them here.
 */
#include "window/tool_sidebar_model.h"

#include <gtest/gtest.h>

namespace quarrix {
namespace {

using namespace ToolSidebarModel;

TEST(ToolSidebarModel, FoldedCategoriesAreStoredAsTheirSortedNames) {
    std::string stored;
    EXPECT_FALSE(isCollapsed(stored, ToolCategory::Pdf)) << "a fresh install folds nothing";
    // Toggling returns a new string and the caller must keep it. Names are sorted rather than
    // appended, so Image Tools lands before PDF Tools although it was folded later.
    stored = toggled(stored, ToolCategory::Pdf);
    EXPECT_EQ(stored, "PDF Tools");
    stored = toggled(stored, ToolCategory::Image);
    EXPECT_EQ(stored, "Image Tools,PDF Tools");
    EXPECT_TRUE(isCollapsed(stored, ToolCategory::Image));
    EXPECT_TRUE(isCollapsed(stored, ToolCategory::Pdf));
    EXPECT_FALSE(isCollapsed(stored, ToolCategory::Media));
    stored = toggled(toggled(stored, ToolCategory::Pdf), ToolCategory::Image);
    EXPECT_EQ(stored, "");
    EXPECT_EQ(toggled("", ToolCategory::Media), "Video & Audio");
}

TEST(ToolSidebarModel, AStrangeStoredValueNeverFailsAndIsTidiedOnTheNextToggle) {
    // An empty piece, a stray space, a repeat and a name of no category.
    const std::string stored = ",Text, Image Tools,Text,Bogus,,";
    EXPECT_TRUE(isCollapsed(stored, ToolCategory::Text));
    EXPECT_FALSE(isCollapsed(stored, ToolCategory::Image)) << "spaces count";
    EXPECT_FALSE(isCollapsed(stored, ToolCategory::Editor));
    // The rewrite drops empty pieces, merges the repeated Text and keeps the unknown Bogus. The
    // piece with the stray space stays as it is and comes first, because a space sorts before
    // letters.
    EXPECT_EQ(toggled(stored, ToolCategory::Editor), " Image Tools,Bogus,Editor Tools,Text");
    // Unfolding removes the name altogether, both copies of Text included.
    EXPECT_EQ(toggled(stored, ToolCategory::Text), " Image Tools,Bogus");
}

TEST(ToolSidebarModel, AFoldedSectionShowsOnlyTheSelectedToolAndNothingWhileSettingsAreOpen) {
    // The arguments are the category, whether it is folded, the selected tool and whether the
    // settings are open. An unfolded section ignores the last two and lists all its tools.
    EXPECT_EQ(shownTools(ToolCategory::Image, false, Tool::Resize, false).size(), 7u);
    EXPECT_EQ(shownTools(ToolCategory::Image, true, Tool::Resize, false), std::vector<Tool>{Tool::Resize});
    EXPECT_TRUE(shownTools(ToolCategory::Image, true, Tool::Resize, true).empty());
    // The selected tool belongs to another category, so this folded section has nothing to keep in
    // view.
    EXPECT_TRUE(shownTools(ToolCategory::Image, true, Tool::MergePDFs, false).empty());
    EXPECT_EQ(shownTools(ToolCategory::Text, false, Tool::Resize, true), (std::vector<Tool>{Tool::ExtractText, Tool::Markdown}));
    int total = 0;
    // Summing over the categories catches a tool that is in none of them or in two, since either
    // would move the total away from 29.
    for (ToolCategory category : allToolCategories()) total += toolsIn(category);
    EXPECT_EQ(total, 29);
    EXPECT_EQ(toolsIn(ToolCategory::Pdf), 9);
}

TEST(ToolSidebarModel, RowsMoreThanHalfOutOfViewAreHidden) {
    const std::map<Tool, QRectF> frames{
        {Tool::RemoveBackground, QRectF(0, -40, 200, 40)},  // wholly above
        {Tool::Convert, QRectF(0, -20, 200, 40)},           // exactly half: not hidden
        {Tool::Resize, QRectF(0, -21, 200, 40)},            // just over half
        {Tool::Compress, QRectF(0, 100, 200, 40)},
        {Tool::ExtractText, QRectF(0, 480, 200, 40)},       // exactly half below a 500 view
        {Tool::CompressVideo, QRectF(0, 481, 200, 40)},
        {Tool::AudioToVideo, QRectF(0, 900, 200, 40)},
    };
    // At -21 only 19 of the 40 pixels remain in view, so Resize counts as hidden. At -20 exactly
    // half remains and Convert does not.
    EXPECT_EQ(hiddenAbove(frames), (std::vector<Tool>{Tool::RemoveBackground, Tool::Resize}));
    // Tool order, not the order shown: the text tools come before the media tools.
    EXPECT_EQ(hiddenBelow(frames, 500), (std::vector<Tool>{Tool::CompressVideo, Tool::AudioToVideo}));
    EXPECT_TRUE(hiddenBelow(frames, 0).empty()) << "no height yet, nothing hidden below";
}

TEST(ToolSidebarModel, Texts) {
    EXPECT_EQ(toolCountText(), "29 tools");
    // One is the only count here that takes the singular.
    EXPECT_EQ(moreToolsText(1), "1 more tool");
    EXPECT_EQ(moreToolsText(12), "12 more tools");
    EXPECT_EQ(moreToolsHelp(true), "Scroll up to more tools");
    EXPECT_EQ(headerHelp(ToolCategory::Media, true), "Hide Video & Audio");
    EXPECT_EQ(headerHelp(ToolCategory::Text, false), "Show Text");
    EXPECT_EQ(tipSubtitle(false), "Menu is off · turn it on");
    EXPECT_EQ(settingsHelp(), "Settings (Ctrl+,)");
}

}  // namespace
}  // namespace quarrix
