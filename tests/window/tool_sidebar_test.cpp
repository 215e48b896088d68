/*
 * Drives the real sidebar widget with mouse clicks and with changes to the shared state, then
 * checks its rows, pills, settings row and tip card. Control runs both ways: clicking a row
 * changes the state, and selecting a tool in the state moves or hides rows. Folding is also
 * written to the settings, which a second sidebar reads back. Scrolling, pill fades and folding
 * finish over time, so tests pump events until they are done before measuring geometry.
 */
#include "window/tool_sidebar.h"

#include "app/extension_probe.h"
#include "support/app_fakes.h"
#include "support/temp_folder.h"
#include "window/sidebar_rows.h"
#include "window/tool_sidebar_model.h"

#include <QScrollArea>
#include <atomic>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quarrix {
namespace {

using testing::FakeState;
using testing::pumpUntil;

// What a sidebar needs to be built. The settings file lies in the temporary folder, so the folder
// is declared first and outlives the settings. The probe reports the menu as present.
struct SidebarFixture {
    testing::TempFolder folder;
    Defaults settings{folder / "quarrix.json"};
    ExtensionProbe probe{[] { return true; }};
    FakeState state;
};

// Asks whether the row would show if the sidebar did, so folding affects the answer but scrolling
// the row out of view does not.
bool rowShown(ToolSidebar& sidebar, Tool tool) { return sidebar.row(tool)->isVisibleTo(&sidebar); }

TEST(ToolSidebar, FoldingTwoCategoriesSurvivesARestart) {
    SidebarFixture fixture;
    fixture.state->setSelectedTool(Tool::Resize);
    {
        // The inner scope destroys this sidebar before the next one is built on the same settings,
        // which imitates a restart.
        ToolSidebar sidebar(*fixture.state.state, fixture.settings, &fixture.probe);
        sidebar.resize(252, 900);
        sidebar.show();
        EXPECT_TRUE(rowShown(sidebar, Tool::MergePDFs));
        QTest::mouseClick(sidebar.header(ToolCategory::Pdf), Qt::LeftButton);
        QTest::mouseClick(sidebar.header(ToolCategory::Image), Qt::LeftButton);
        EXPECT_EQ(sidebar.collapsedValue(), "Image Tools,PDF Tools");
        // The stored value changes with the click, but the rows disappear later, so their absence
        // has to be waited for.
        ASSERT_TRUE(pumpUntil([&] { return !rowShown(sidebar, Tool::MergePDFs) && !rowShown(sidebar, Tool::Convert); }));
        EXPECT_TRUE(rowShown(sidebar, Tool::Resize)) << "the selected tool stays in its folded section";
        EXPECT_EQ(sidebar.header(ToolCategory::Pdf)->toolTip(), "Show PDF Tools");
    }
    EXPECT_EQ(fixture.settings.value(ToolSidebarModel::collapsedKey), nlohmann::json("Image Tools,PDF Tools"));

    // Nothing is clicked on this one before the checks, so its folded sections can only come from
    // the saved value.
    ToolSidebar restarted(*fixture.state.state, fixture.settings, &fixture.probe);
    restarted.show();
    EXPECT_TRUE(restarted.isCollapsed(ToolCategory::Image));
    EXPECT_TRUE(restarted.isCollapsed(ToolCategory::Pdf));
    EXPECT_FALSE(restarted.header(ToolCategory::Pdf)->isExpanded());
    EXPECT_FALSE(rowShown(restarted, Tool::MergePDFs));
    EXPECT_TRUE(rowShown(restarted, Tool::Resize));
    // Vectorize belongs to neither folded section, so its row shows without being selected.
    EXPECT_TRUE(rowShown(restarted, Tool::Vectorize));

    // Choosing a tool elsewhere takes the row of the folded section away.
    fixture.state->setSelectedTool(Tool::Vectorize);
    // Resize was visible only because it was selected. Once the selection moves on, its folded
    // section has no reason to keep the row.
    ASSERT_TRUE(pumpUntil([&] { return !rowShown(restarted, Tool::Resize); }));
    QTest::mouseClick(restarted.header(ToolCategory::Image), Qt::LeftButton);
    QTest::mouseClick(restarted.header(ToolCategory::Pdf), Qt::LeftButton);
    EXPECT_EQ(fixture.settings.value(ToolSidebarModel::collapsedKey), nlohmann::json(""));
    // No waiting here: unfolding makes the rows visible as part of the click, while folding hides
    // them only after a delay.
    EXPECT_TRUE(rowShown(restarted, Tool::Convert));
}

TEST(ToolSidebar, RowsSelectToolsAndTheSettingsRowOpensTheSettingsPage) {
    SidebarFixture fixture;
    ToolSidebar sidebar(*fixture.state.state, fixture.settings, &fixture.probe);
    sidebar.resize(252, 1400);
    sidebar.show();
    QSignalSpy requested(&sidebar, &ToolSidebar::settingsRequested);
    QTest::mouseClick(sidebar.row(Tool::SplitPDF), Qt::LeftButton);
    EXPECT_EQ(fixture.state->selectedTool(), Tool::SplitPDF);
    EXPECT_TRUE(sidebar.row(Tool::SplitPDF)->isSelected());
    EXPECT_TRUE(sidebar.row(Tool::SplitPDF)->isChecked());
    EXPECT_FALSE(sidebar.row(Tool::RemoveBackground)->isSelected());

    QTest::mouseClick(sidebar.settingsRow(), Qt::LeftButton);
    EXPECT_TRUE(fixture.state->showingSettings());
    EXPECT_EQ(requested.count(), 1);
    EXPECT_TRUE(sidebar.settingsRow()->isSelected());
    // Only one row carries the selection mark, and the settings row takes it while the settings
    // page is open.
    EXPECT_FALSE(sidebar.row(Tool::SplitPDF)->isSelected());
    QTest::mouseClick(sidebar.settingsRow(), Qt::LeftButton);
    EXPECT_TRUE(fixture.state->showingSettings()) << "the row never closes the page";

    QTest::mouseClick(sidebar.row(Tool::Markdown), Qt::LeftButton);
    // Picking a tool is what leaves the settings page.
    EXPECT_FALSE(fixture.state->showingSettings());
    EXPECT_FALSE(sidebar.settingsRow()->isSelected());

    QTest::mouseClick(sidebar.tipCard(), Qt::LeftButton);
    // Two clicks on the settings row and one on the tip card make three. The request is sent on
    // every click, even the second one, when the page was already open.
    EXPECT_EQ(requested.count(), 3);
    EXPECT_TRUE(fixture.state->showingSettings());
}

TEST(ToolSidebar, TheTipCardFollowsTheMenuProbe) {
    SidebarFixture fixture;
    std::atomic<bool> installed{false};  // read by the probe's own thread
    // A probe of its own instead of the fixture's, because this test has to change the answer
    // between refreshes. The flag is declared before it, so it outlives the probe that reads it.
    ExtensionProbe probe([&] { return installed.load(); });
    ToolSidebar sidebar(*fixture.state.state, fixture.settings, &probe);
    probe.refresh();
    // A refresh returns before its answer is in, so the card is polled until it has changed.
    ASSERT_TRUE(pumpUntil([&] { return !sidebar.tipCard()->isMenuEnabled(); }));
    EXPECT_EQ(sidebar.tipCard()->toolTip(), "Turn on the Files menu in Settings");
    installed = true;
    probe.refresh();
    ASSERT_TRUE(pumpUntil([&] { return sidebar.tipCard()->isMenuEnabled(); }));
    EXPECT_EQ(sidebar.tipCard()->toolTip(), "Set up the Files right-click menu");
}

// A pill is a capsule with a transparent margin around it, and the margin lies over rows. A click
// on the margin has to reach the row, and one on the capsule has to scroll.
TEST(ToolSidebar, AClickOnThePillsShadowMarginSelectsTheRowUnderIt) {
    SidebarFixture fixture;
    fixture.state->setSelectedTool(Tool::RemoveBackground);
    ToolSidebar sidebar(*fixture.state.state, fixture.settings, &fixture.probe);
    // Too short for the whole list, so tools are hidden below and the bottom pill appears.
    sidebar.resize(252, 560);
    sidebar.show();
    ASSERT_TRUE(pumpUntil([&] { return sidebar.pill(false)->isVisible(); }));
    // Halfway down the list both pills show, each with its margin over a row in view.
    sidebar.pill(false)->click();
    // Both conditions matter: rows must have stopped moving before points are measured, and the
    // top pill must be up to be a candidate.
    ASSERT_TRUE(pumpUntil([&] { return !sidebar.isScrolling() && sidebar.pill(true)->isVisible(); }));

    // A point of a pill's transparent margin, above or below its capsule, over a row in view.
    // (QTest reads a null point as the centre, so the corner row and column are left out.)
    QWidget* viewport = sidebar.list()->viewport();
    // These three are filled together by the search below and stay unset if no suitable point
    // exists.
    MoreToolsPill* pill = nullptr;
    std::optional<Tool> under;
    QPoint margin;
    for (MoreToolsPill* candidate : {sidebar.pill(false), sidebar.pill(true)})
        for (int y = 1; y < candidate->height() && !under; ++y)
            for (int x = candidate->capsule().left(); x <= candidate->capsule().right() && !under; ++x) {
                // Points inside the capsule belong to the pill itself, so only the margin is
                // searched.
                if (candidate->capsule().contains(QPoint(x, y))) continue;
                // Pill, viewport and rows each have their own coordinates, so the point is
                // compared through global ones.
                const QPoint global = candidate->mapToGlobal(QPoint(x, y));
                // Rows scrolled out of the list still have a geometry, so the point must also lie
                // within the viewport.
                if (!viewport->rect().contains(viewport->mapFromGlobal(global))) continue;
                for (const Tool tool : allTools()) {
                    SidebarRow* row = sidebar.row(tool);
                    // The selected tool is skipped because clicking its row would change nothing
                    // and prove nothing.
                    if (!row->isVisible() || !row->rect().contains(row->mapFromGlobal(global)) ||
                        tool == fixture.state->selectedTool())
                        continue;
                    under = tool;
                    margin = QPoint(x, y);
                    pill = candidate;
                }
            }
    // Must stop the test when nothing was found, since the pill pointer would still be null and
    // the tool empty.
    ASSERT_TRUE(under) << "a row in view lies under a pill's margin";
    // Scrolling changes how many tools are hidden below, so an equal count after the click shows
    // that the list stayed put.
    const int hiddenBefore = int(sidebar.hiddenBelow().size());
    QTest::mouseClick(pill, Qt::LeftButton, {}, margin);
    EXPECT_EQ(fixture.state->selectedTool(), *under);
    EXPECT_EQ(int(sidebar.hiddenBelow().size()), hiddenBefore) << "the pill did not scroll";

    // The capsule itself still scrolls.
    QTest::mouseClick(sidebar.pill(false), Qt::LeftButton, {}, sidebar.pill(false)->capsule().center());
    // A lower count means the list moved further down.
    ASSERT_TRUE(pumpUntil([&] { return !sidebar.isScrolling() && int(sidebar.hiddenBelow().size()) < hiddenBefore; }));
}

TEST(ToolSidebar, AShortListFadesAndItsPillsScrollToTheHiddenTools) {
    SidebarFixture fixture;
    fixture.state->setSelectedTool(Tool::RemoveBackground);
    ToolSidebar sidebar(*fixture.state.state, fixture.settings, &fixture.probe);
    sidebar.resize(252, 560);
    sidebar.show();
    ASSERT_TRUE(pumpUntil([&] { return sidebar.pill(false)->isVisible(); }));
    // At the top of the list nothing is hidden above, so the top pill and the top fade are absent
    // while their bottom counterparts show.
    EXPECT_TRUE(sidebar.hiddenAbove().empty());
    EXPECT_FALSE(sidebar.pill(true)->isVisible());
    EXPECT_FALSE(sidebar.fadesTop());
    EXPECT_TRUE(sidebar.fadesBottom());
    const int hidden = int(sidebar.hiddenBelow().size());
    EXPECT_GT(hidden, 10);
    // The label's number has to agree with the list of hidden tools, which the sidebar reports
    // separately.
    EXPECT_EQ(sidebar.pill(false)->text(), ToolSidebarModel::moreToolsText(hidden));

    // Pressing the bottom pill until nothing is left below reaches the end of the list.
    for (int press = 0; press < 10 && sidebar.pill(false)->isVisible(); ++press) {
        sidebar.pill(false)->click();
        // Each press starts a scroll, and the next one should begin from where it ended. The cap
        // of ten presses keeps a pill that never goes away from looping forever.
        ASSERT_TRUE(pumpUntil([&] { return !sidebar.isScrolling(); }));
    }
    EXPECT_TRUE(sidebar.hiddenBelow().empty());
    // The pills fade out and in.
    EXPECT_TRUE(pumpUntil([&] { return !sidebar.pill(false)->isVisible(); }));
    EXPECT_TRUE(sidebar.pill(true)->isVisible());
    EXPECT_TRUE(sidebar.fadesTop());
    // The list ends with the text tools: the last one sits on the bottom edge.
    QWidget* viewport = sidebar.list()->viewport();
    const SidebarRow* last = sidebar.row(Tool::Markdown);
    // The point lies just past the row's last pixel, so it equals the viewport height only when
    // the row ends flush with the bottom, with no gap and nothing cut off.
    EXPECT_EQ(last->mapTo(viewport, QPoint(0, last->height())).y(), viewport->height());

    // A tool chosen from outside the window is scrolled into view.
    fixture.state->setSelectedTool(Tool::Convert);
    // The list stands at its end, so Convert begins above the view and the scroll has to go
    // upwards.
    ASSERT_TRUE(pumpUntil([&] {
        const auto hiddenNow = sidebar.hiddenAbove();
        return std::ranges::find(hiddenNow, Tool::Convert) == hiddenNow.end();
    }));
}

// A tool chosen from elsewhere (files handed over, a tool link) is scrolled wholly into view,
// clear of the "more tools" pills floating over the list's edges.
TEST(ToolSidebar, TheSelectedRowIsNeverHiddenUnderAPill) {
    SidebarFixture fixture;
    fixture.state->setSelectedTool(Tool::RemoveBackground);
    ToolSidebar sidebar(*fixture.state.state, fixture.settings, &fixture.probe);
    sidebar.resize(252, 560);
    sidebar.show();
    ASSERT_TRUE(pumpUntil([&] { return sidebar.pill(false)->isVisible(); }));
    QWidget* viewport = sidebar.list()->viewport();
    // Down the list and back up, each a jump over hidden rows.
    for (Tool tool : {Tool::CompressVideo, Tool::SplitPDF, Tool::Markdown, Tool::Resize, Tool::ExportSVG}) {
        fixture.state->setSelectedTool(tool);
        // Lets the scroll begin. Without this, the wait below could find the sidebar not yet
        // scrolling and accept the old position.
        testing::settle();
        // Once the scroll ends and the pills have faded in or out.
        ASSERT_TRUE(pumpUntil([&] {
            // Each pill has to agree with its own list of hidden tools, true being the top one.
            // Until the fades are over, a pill may still show with nothing hidden behind it.
            return !sidebar.isScrolling() && sidebar.pill(true)->isVisible() == !sidebar.hiddenAbove().empty() &&
                   sidebar.pill(false)->isVisible() == !sidebar.hiddenBelow().empty();
        }));
        const SidebarRow* row = sidebar.row(tool);
        // All in the sidebar's coordinates: the pills float over the list, outside it.
        const QRect frame(row->mapTo(&sidebar, QPoint(0, 0)), row->size());
        const QRect list(viewport->mapTo(&sidebar, QPoint(0, 0)), viewport->size());
        SCOPED_TRACE(std::string(title(tool)));
        // Stricter than the hidden lists, which tolerate a row up to half out of view: the whole
        // row must be inside.
        EXPECT_TRUE(list.contains(frame));
        for (MoreToolsPill* pill : {sidebar.pill(true), sidebar.pill(false)}) {
            if (!pill->isVisible()) continue;
            // Only the capsule counts as cover. The margin around it is transparent and may
            // overlap the row.
            const QRect capsule(pill->mapTo(&sidebar, pill->capsule().topLeft()), pill->capsule().size());
            EXPECT_FALSE(capsule.intersects(frame)) << (pill->isUp() ? "under the top pill " : "under the bottom pill ") << title(tool) << " row " << frame.top() << ".." << frame.bottom() << " capsule " << capsule.top() << ".." << capsule.bottom() << " list " << list.top() << ".." << list.bottom();
        }
    }
}

}  // namespace
}  // namespace quarrix
