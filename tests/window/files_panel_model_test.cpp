/*
 * Checks what FilesPanelModel::make derives from a snapshot: titles, counts, warnings, thumbnails,
 * rows and the state of the run button and reveal link. No widget is built; a test fills a
 * FilesPanelSnapshot, makes the model and compares its texts and flags. Most snapshots come from
 * the helpers below, after which a test changes single fields such as isScanning or isRunning and
 * makes the model again. Two free functions, revealedOutputs and belongsToSelection, are tested
 * directly.
 */
#include "window/files_panel_model.h"

#include <gtest/gtest.h>

namespace quarrix {
namespace {

// Numbers run from 0, so named("a", 2, ".jpg") is /in/a0.jpg and /in/a1.jpg. A shorter list is
// thus the beginning of a longer one with the same stem, which the tests for added files and for
// the reveal limit rely on. The paths are only names; nothing is created on disk.
Paths named(const std::string& stem, int count, const std::string& extension) {
    Paths files;
    for (int index = 0; index < count; ++index) files.emplace_back("/in/" + stem + std::to_string(index) + extension);
    return files;
}

// A settled scan of plain files: every input is its own expanded file, counted by its kind.
FilesPanelSnapshot scanned(Tool tool, Paths files) {
    // Fields not set here keep their defaults, so a test switches on scanning, running, a status
    // or outputs itself. An extension not listed below is still in the expanded files but adds to
    // no count.
    FilesPanelSnapshot snapshot;
    snapshot.tool = tool;
    snapshot.inputs = files;
    snapshot.expanded = files;
    for (const auto& file : files) {
        const std::string extension = file.extension().string();
        if (extension == ".jpg" || extension == ".gif") ++snapshot.counts[InputKind::Image];
        if (extension == ".pdf") ++snapshot.counts[InputKind::Pdf];
        if (extension == ".md") ++snapshot.counts[InputKind::Document];
        if (extension == ".mp4") ++snapshot.counts[InputKind::Video];
    }
    return snapshot;
}

Paths concat(Paths first, const Paths& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Only the tool is set, so the title can depend on nothing but the kinds it accepts. A tool taking
// two kinds names both, joined by "or".
TEST(FilesPanelModel, NothingChosenIsTheDropZoneTitledByTheToolsKind) {
    const struct {
        Tool tool;
        const char* title;
    } cases[] = {{Tool::Grayscale, "Drop images or folders here"},
                 {Tool::MergePDFs, "Drop PDFs or folders here"},
                 {Tool::ExtractText, "Drop images or PDFs or folders here"}};
    for (const auto& example : cases) {
        FilesPanelSnapshot snapshot;
        snapshot.tool = example.tool;
        const auto model = FilesPanelModel::make(snapshot);
        EXPECT_TRUE(model.isEmpty);
        EXPECT_EQ(model.dropTitle.toStdString(), example.title);
        EXPECT_FALSE(model.run.enabled);
    }
}

TEST(FilesPanelModel, HeadlineNounFollowsTheCountAndTheToolsKind) {
    const struct {
        Tool tool;
        Paths files;
        const char* headline;
    } cases[] = {
        {Tool::Grayscale, named("a", 1, ".jpg"), "1 image ready"},
        {Tool::Grayscale, named("a", 3, ".jpg"), "3 images ready"},
        {Tool::ExtractText, concat(named("a", 2, ".jpg"), named("b", 1, ".pdf")), "3 files ready"},
        {Tool::ExtractText, named("b", 1, ".pdf"), "1 file ready"},
        {Tool::Markdown, concat(named("a", 1, ".md"), named("b", 1, ".pdf")), "2 files ready"},
        {Tool::MergePDFs, named("b", 2, ".pdf"), "2 PDFs ready"},
        {Tool::Grayscale, concat(named("a", 1, ".jpg"), named("g", 1, ".gif")), "2 images ready"},
    };
    for (const auto& example : cases)
        EXPECT_EQ(FilesPanelModel::make(scanned(example.tool, example.files)).headline.toStdString(), example.headline);
}

TEST(FilesPanelModel, NothingMatchingWarnsAndDisablesRunOnlyOnceTheScanIsOver) {
    auto snapshot = scanned(Tool::Grayscale, named("b", 2, ".pdf"));
    auto model = FilesPanelModel::make(snapshot);
    EXPECT_EQ(model.headline.toStdString(), "Nothing to process");
    EXPECT_EQ(model.warning.toStdString(), "Black & White works on images, and none were found in the selection.");
    EXPECT_FALSE(model.run.enabled);

    // Same files, scan still going: a match may yet turn up, so the warning is held back, but the
    // button stays disabled.
    snapshot.isScanning = true;
    model = FilesPanelModel::make(snapshot);
    EXPECT_EQ(model.headline.toStdString(), "Scanning folders…");
    EXPECT_TRUE(model.warning.isEmpty());
    EXPECT_FALSE(model.run.enabled);

    // Matching files found earlier do not make a scan runnable either.
    snapshot = scanned(Tool::Grayscale, named("a", 2, ".jpg"));
    snapshot.isScanning = true;
    EXPECT_FALSE(FilesPanelModel::make(snapshot).run.enabled);
}

// "Selected" counts the inputs, not the files found in them, so a folder with two PDFs is 1 item.
// A kind the tool accepts is listed even at 0; another kind appears only when some were found,
// which is why MergePDFs shows no "0 images".
TEST(FilesPanelModel, SummaryCountsInputsAndListsFoundOrAcceptedKinds) {
    // One folder holding two PDFs: the image tool still lists its own kind, with 0.
    FilesPanelSnapshot folder;
    folder.inputs = {"/in/Scans"};
    folder.expanded = named("b", 2, ".pdf");
    folder.counts[InputKind::Pdf] = 2;
    folder.tool = Tool::Grayscale;
    EXPECT_EQ(FilesPanelModel::make(folder).summary.toStdString(), "1 item selected · 0 images · 2 PDFs");
    folder.tool = Tool::MergePDFs;
    EXPECT_EQ(FilesPanelModel::make(folder).summary.toStdString(), "1 item selected · 2 PDFs");
    // A tool taking images or PDFs always lists both; a single file is singular.
    const auto mixed = scanned(Tool::ExtractText, concat(named("v", 1, ".mp4"), named("m", 1, ".md")));
    EXPECT_EQ(FilesPanelModel::make(mixed).summary.toStdString(),
              "2 items selected · 0 images · 0 PDFs · 1 document · 1 video");
}

// The badge holds what the six thumbnails leave out: 7 files give +1, 40 give 40 - 6 = +34.
// Exactly six files need no badge.
TEST(FilesPanelModel, StripShowsSixThumbnailsThenABadge) {
    const struct {
        int files;
        std::size_t thumbnails;
        const char* badge;
    } cases[] = {{5, 5, ""}, {6, 6, ""}, {7, 6, "+1"}, {40, 6, "+34"}};
    for (const auto& example : cases) {
        const auto model = FilesPanelModel::make(scanned(Tool::Grayscale, named("a", example.files, ".jpg")));
        EXPECT_EQ(model.thumbnails.size(), example.thumbnails) << example.files;
        EXPECT_EQ(model.thumbnailBadge.toStdString(), example.badge) << example.files;
    }
    // Only matching files are previewed, in their order.
    const auto model = FilesPanelModel::make(scanned(Tool::Grayscale, concat(named("b", 3, ".pdf"), named("a", 2, ".jpg"))));
    EXPECT_EQ(model.thumbnails, named("a", 2, ".jpg"));
}

// The limit applies to the rows, and the extra line states the rest: 250 inputs show 100 rows and
// 250 - 100 = 150 more. At exactly 100 the line is empty.
TEST(FilesPanelModel, InputListStopsAtAHundredRowsWithAnOverflowLine) {
    const struct {
        int inputs;
        std::size_t rows;
        const char* overflow;
    } cases[] = {{100, 100, ""}, {101, 100, "…and 1 more"}, {250, 100, "…and 150 more"}};
    for (const auto& example : cases) {
        const Paths files = named("a", example.inputs, ".jpg");
        const auto model = FilesPanelModel::make(scanned(Tool::Grayscale, files));
        EXPECT_EQ(model.rows.size(), example.rows);
        EXPECT_EQ(model.rows.front(), files.front());
        EXPECT_EQ(model.rowsOverflow.toStdString(), example.overflow);
    }
}

// A running job changes the title but does not disable the button, since another job can wait in
// the queue. EditPDF keeps its own title in both states.
TEST(FilesPanelModel, RunButtonNamesTheToolQueuesWhileRunningAndOpensTheEditor) {
    auto snapshot = scanned(Tool::Grayscale, named("a", 2, ".jpg"));
    EXPECT_EQ(FilesPanelModel::make(snapshot).run.title.toStdString(), "Run Black & White");
    EXPECT_EQ(FilesPanelModel::make(snapshot).run.symbol, "play.fill");
    snapshot.isRunning = true;
    const auto queued = FilesPanelModel::make(snapshot).run;
    EXPECT_EQ(queued.title.toStdString(), "Add to Queue");
    EXPECT_TRUE(queued.enabled);

    auto editor = scanned(Tool::EditPDF, named("b", 1, ".pdf"));
    for (bool running : {false, true}) {
        editor.isRunning = running;
        EXPECT_EQ(FilesPanelModel::make(editor).run.title.toStdString(), "Open in Editor");
    }
}

// Starts with outputs but no status, then meets all three conditions and breaks them one at a
// time, so each is shown to be needed by itself.
TEST(FilesPanelModel, RevealLinkNeedsAStatusOutputsAndNoRunningJob) {
    auto snapshot = scanned(Tool::Grayscale, named("a", 2, ".jpg"));
    snapshot.allOutputs = named("out", 2, ".jpg");
    EXPECT_FALSE(FilesPanelModel::make(snapshot).showsReveal);  // no status line yet
    snapshot.status = QStringLiteral("2 done");
    EXPECT_TRUE(FilesPanelModel::make(snapshot).showsReveal);
    snapshot.isRunning = true;
    EXPECT_FALSE(FilesPanelModel::make(snapshot).showsReveal);
    snapshot.isRunning = false;
    snapshot.allOutputs.clear();
    EXPECT_FALSE(FilesPanelModel::make(snapshot).showsReveal);

    // At most 300 outputs are revealed, taken from the front: of out0 to out300 the last is
    // dropped. A shorter list passes whole.
    EXPECT_EQ(revealedOutputs(named("out", 301, ".jpg")), named("out", 300, ".jpg"));
    EXPECT_EQ(revealedOutputs(named("out", 3, ".jpg")).size(), 3u);
}

// Each failing case differs from the first in one respect: tool, number of files, paths or origin.
// "Other files" keeps the count at two, so comparing counts alone would not pass.
TEST(FilesPanelModel, AJobsStoryBelongsOnlyToItsOwnToolAndFiles) {
    const Paths files = named("a", 2, ".jpg");
    const Job window(Tool::Grayscale, files, ToolOptions{}, JobOrigin::Window);
    const Job outside(Tool::Grayscale, files, ToolOptions{}, JobOrigin::Outside);
    const struct {
        const char* name;
        // Held by reference, so both jobs are declared before the table and outlive it.
        const Job& job;
        Tool tool;
        Paths inputs;
        bool belongs;
    } cases[] = {
        {"its own tool and files", window, Tool::Grayscale, files, true},
        {"another tool chosen", window, Tool::Rotate, files, false},
        {"a file added", window, Tool::Grayscale, named("a", 3, ".jpg"), false},
        {"other files", window, Tool::Grayscale, named("b", 2, ".jpg"), false},
        {"a job from outside", outside, Tool::Grayscale, files, false},
    };
    for (const auto& c : cases) EXPECT_EQ(belongsToSelection(c.job, c.tool, c.inputs), c.belongs) << c.name;
}

}  // namespace
}  // namespace quarrix
