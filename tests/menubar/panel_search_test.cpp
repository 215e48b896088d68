/*
 * Checks the menu panel's search and its small texts through plain function calls, with no
 * widgets. A query goes through matches(), which filters and orders all tools, and visible() then
 * gives the short list that the panel shows; moveHighlight() works only on row numbers, so it is
 * tested apart from any query. The search checks recompute their expectation from the catalog
 * instead of listing tools, so they go on holding when tools are added.
 */
#include "menubar/panel_search.h"

#include <gtest/gtest.h>

namespace quarrix {
namespace {

std::vector<std::string> titles(const std::vector<Tool>& tools) {
    std::vector<std::string> names;
    for (Tool tool : tools) names.emplace_back(title(tool));
    return names;
}

// Title prefixes first, otherwise catalog order, over title, subtitle and category name.
TEST(PanelSearch, OrdersTitlePrefixesFirstAndKeepsCatalogOrder) {
    // The padded "  pdf " must be trimmed before matching, and "editor tools" matches the category
    // "Editor Tools" only if case is ignored.
    for (const QString& query : {QStringLiteral("video"), QStringLiteral("  pdf "), QStringLiteral("editor tools")}) {
        const auto found = PanelSearch::matches(query);
        ASSERT_FALSE(found.empty()) << query.toStdString();
        const QString q = query.trimmed().toLower();
        bool prefixesOver = false;
        std::size_t lastIndex = 0;
        bool first = true;
        for (Tool tool : found) {
            const bool prefix = QString::fromUtf8(title(tool)).toLower().startsWith(q);
            EXPECT_FALSE(prefix && prefixesOver) << query.toStdString() << ": " << title(tool);
            // The first title without the prefix opens a second group, whose catalog order is
            // counted afresh. Without resetting first, a tool that stands early in the catalog
            // would fail against the index of the last prefix match.
            if (!prefix && !prefixesOver) {
                prefixesOver = true;
                first = true;
            }
            // The enum value serves as the catalog position, so this check relies on Tool being
            // declared in catalog order.
            const auto index = std::size_t(tool);
            if (!first) EXPECT_GT(index, lastIndex) << query.toStdString();
            lastIndex = index;
            first = false;
        }
        // Every tool matching by any of the three texts is there, and no other.
        std::size_t expected = 0;
        // The expected count comes from a plain scan over the same three texts. The strictly
        // rising indexes above already rule out duplicates within a group.
        for (Tool tool : allTools()) {
            auto has = [&](std::string_view text) { return QString::fromUtf8(text).toLower().contains(q); };
            if (has(title(tool)) || has(subtitle(tool)) || has(rawValue(category(tool)))) ++expected;
        }
        EXPECT_EQ(found.size(), expected) << query.toStdString();
    }
    // A category name finds every tool of the category, and only those.
    for (Tool tool : PanelSearch::matches("editor tools"))
        EXPECT_EQ(rawValue(category(tool)), "Editor Tools") << title(tool);
}

TEST(PanelSearch, BlankQueriesFindNothingAndTheListStopsAtSeven) {
    EXPECT_TRUE(PanelSearch::matches("").empty());
    EXPECT_TRUE(PanelSearch::matches("   ").empty());
    EXPECT_TRUE(PanelSearch::matches("\t ").empty());
    // matches() has no limit of its own; the cut to seven rows happens in visible().
    EXPECT_GT(PanelSearch::matches("image").size(), 7u);
    EXPECT_EQ(PanelSearch::visible("image").size(), 7u);
    // The message quotes the query as typed: the spaces that matching trims stay inside the
    // quotation marks.
    EXPECT_EQ(PanelSearch::noMatchText(" zz "), "No tool matches “ zz ”");
}

TEST(PanelSearch, ArrowKeysWrapAroundTheVisibleRows) {
    struct Case {
        int highlighted, rows, step, expected;
    };
    // With 7 rows, a step down from row 6 gives 0 and a step up from row 0 gives 6. With no rows
    // the result is 0 for either step, so the row count must not be used as a divisor unchecked.
    const Case cases[] = {
        {6, 7, +1, 0}, {0, 7, -1, 6}, {2, 7, +1, 3}, {3, 7, -1, 2}, {0, 1, +1, 0}, {0, 0, +1, 0}, {0, 0, -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PanelSearch::moveHighlight(c.highlighted, c.rows, c.step), c.expected)
            << c.highlighted << " " << c.rows << " " << c.step;
}

TEST(PanelTexts, SectionTextsAndDrops) {
    EXPECT_EQ(PanelTexts::waitingTrailing(1), "1 job");
    EXPECT_EQ(PanelTexts::waitingTrailing(2), "2 jobs");
    // Two recent jobs are left out of the count: 3 gives "1 more", 8 gives "6 more", and 2 gives
    // no text at all.
    EXPECT_EQ(PanelTexts::recentTrailing(2), "");
    EXPECT_EQ(PanelTexts::recentTrailing(3), "1 more in the app");
    EXPECT_EQ(PanelTexts::recentTrailing(8), "6 more in the app");
    EXPECT_EQ(PanelTexts::tileLabel(Tool::Compress), "Compress Images");
    EXPECT_EQ(PanelTexts::tileLabel(Tool::Convert), "Convert Image");
    EXPECT_EQ(PanelTexts::tileLabel(Tool::MergePDFs), QString::fromUtf8(title(Tool::MergePDFs)));

    // Local files keep the order in which they were dropped, b before a, and the web address is
    // left out.
    const Paths dropped = PanelTexts::droppedFiles(
        {QUrl::fromLocalFile("/tmp/b.png"), QUrl("https://example.com/c.png"), QUrl::fromLocalFile("/tmp/a.png")});
    EXPECT_EQ(dropped, (Paths{"/tmp/b.png", "/tmp/a.png"}));
    EXPECT_TRUE(PanelTexts::droppedFiles({QUrl("https://example.com/c.png")}).empty());

    using PanelTexts::PillKind;
    // The second flag counts only while the first is set: (false, true) is Ready, not Paused.
    EXPECT_EQ(PanelTexts::pillKind(true, true), PillKind::Paused);
    EXPECT_EQ(PanelTexts::pillKind(true, false), PillKind::Working);
    EXPECT_EQ(PanelTexts::pillKind(false, true), PillKind::Ready);
}

}  // namespace
}  // namespace quarrix
