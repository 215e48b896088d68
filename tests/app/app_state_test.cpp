// The application state's own fields: the window's inputs and their scans, the fitting tool,
// the options record and the dialogs, over fakes.
#include "app/app_state.h"

#include "app/observe.h"
#include "support/app_fakes.h"

#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quarrix {

using testing::FakeState;
using testing::pumpUntil;

namespace {

// The condition the tests hand to pumpUntil. It only reads the flag, so a step that starts no scan
// meets it at once; tests that care whether a scan ran compare expansions() as well.
bool scanned(AppState& state) { return !state.isScanning(); }

}  // namespace

// Both later spellings come down to /photos/a.png: "." and "sub/.." cancel out, and the trailing
// slash is dropped. A new path is compared in that form with the inputs held before the call.
TEST(AppState, AddSkipsInputsAlreadyPresentUnderAnotherSpelling) {
    FakeState state;
    state->add({"/photos/a.png"});
    ASSERT_TRUE(pumpUntil([&] { return scanned(*state.state); }));
    const int scans = state.fakes.engine->expansions();

    // Settings are opened first so that the last check of this step means something: even an add
    // that adds nothing must close them.
    state->setShowingSettings(true);
    state->add({"/photos/./sub/../a.png", "/photos/a.png/"});
    EXPECT_EQ(state->inputs(), Paths{"/photos/a.png"});
    EXPECT_EQ(state.fakes.engine->expansions(), scans) << "nothing added, nothing to scan";
    EXPECT_FALSE(state->showingSettings());

    // New items are not compared with each other.
    state->add({"/photos/b.png", "/photos/b.png"});
    EXPECT_EQ(state->inputs(), (Paths{"/photos/a.png", "/photos/b.png", "/photos/b.png"}));
    ASSERT_TRUE(pumpUntil([&] { return scanned(*state.state); }));
    // The repeated path counts twice: a.png once and b.png two times make 3.
    EXPECT_EQ(state->count(InputKind::Image), 3);

    // One call takes out both equal entries, so three inputs become one.
    state->remove("/photos/b.png");
    EXPECT_EQ(state->inputs(), Paths{"/photos/a.png"});
    ASSERT_TRUE(pumpUntil([&] { return scanned(*state.state); }));
    // Read only after the removal's own scan has ended, so that the next removal's scan is the
    // single one added to this number.
    const int afterRemove = state.fakes.engine->expansions();
    state->remove("/not/an/input.png");
    ASSERT_TRUE(pumpUntil([&] { return scanned(*state.state); }));
    EXPECT_EQ(state.fakes.engine->expansions(), afterRemove + 1) << "removing nothing still rescans";
}

// hold() keeps back the engine's answer for the first path until release(), so the scan started
// first is sure to finish last. Its result must not replace that of the newer scan.
TEST(AppState, TheNewestScanWinsWhateverOrderTheyFinishIn) {
    FakeState state;
    state.fakes.engine->hold("/first/a.pdf");
    state->add({"/first/a.pdf"});
    state->clear();
    state->add({"/second/b.png", "/second/c.gif"});
    ASSERT_TRUE(pumpUntil([&] { return scanned(*state.state); }));
    EXPECT_EQ(state->expanded(), (Paths{"/second/b.png", "/second/c.gif"}));

    // The stale answer arrives now. Had it been applied, the list would be /first/a.pdf and the
    // counts 1 PDF and no image, the reverse of what is checked below.
    state.fakes.engine->release("/first/a.pdf");
    testing::settle();
    EXPECT_EQ(state->expanded(), (Paths{"/second/b.png", "/second/c.gif"})) << "the late first scan is thrown away";
    EXPECT_EQ(state->count(InputKind::Pdf), 0);
    EXPECT_EQ(state->count(InputKind::Image), 2);
    EXPECT_FALSE(state->isScanning());
}

// The reverse order of the test before: here the newest scan is held and the older one is free to
// finish. The flag must follow the newest scan, not drop at the first one that ends.
TEST(AppState, ScanningStaysOnUntilTheNewestScanIsApplied) {
    FakeState state;
    state.fakes.engine->hold("/late/a.png");
    state->add({"/early/a.png"});
    state->clear();
    state->add({"/late/a.png"});
    // settle() and not pumpUntil(), since the flag is expected to stay on and there is no change
    // to wait for.
    testing::settle();
    EXPECT_TRUE(state->isScanning()) << "the early scan finished, but it is not the newest";
    state.fakes.engine->release("/late/a.png");
    ASSERT_TRUE(pumpUntil([&] { return scanned(*state.state); }));
    EXPECT_EQ(state->expanded(), Paths{"/late/a.png"});
}

// Kinds overlap, so one file may count under several. The image count is a.png and b.gif;
// ImageOrPDF adds c.pdf to make 3; DocumentOrPDF is c.pdf and d.md. The last two files appear
// under none, which is why the counts cannot be summed to get the list's size.
TEST(AppState, CountsGoByWhatEachKindAccepts) {
    FakeState state;
    state->add({"/a.png", "/b.gif", "/c.pdf", "/d.md", "/e.mp4", "/noext", "/f.unknownext"});
    ASSERT_TRUE(pumpUntil([&] { return scanned(*state.state); }));
    EXPECT_EQ(state->expanded().size(), 7u) << "files of no kind are listed but not counted";
    EXPECT_EQ(state->count(InputKind::Image), 2);
    EXPECT_EQ(state->count(InputKind::Gif), 1);
    EXPECT_EQ(state->count(InputKind::ImageOrPDF), 3);
    EXPECT_EQ(state->count(InputKind::DocumentOrPDF), 2);
    EXPECT_EQ(state->count(InputKind::Video), 1);
    // The matching count follows the chosen tool without another scan: of the seven files only
    // c.pdf suits MergePDFs.
    state->setSelectedTool(Tool::MergePDFs);
    EXPECT_EQ(state->matchingCount(), 1);
}

// The tool is picked from the scan's result, so each case waits for the scan before it looks at
// the tool. Rows differ in what was chosen before and what was opened; the chosen tool is kept if
// even one file suits it, as in the first row, where b.png beside it changes nothing.
TEST(AppState, OpeningFilesPicksAFittingToolOnlyWhenTheChosenOneHasNothing) {
    struct Case {
        const char* name;
        Tool selected;
        Paths files;
        Tool expected;
    };
    // The second row lists the image before the PDF on purpose: the PDF wins by kind and not by
    // its place in the selection.
    const Case cases[] = {
        {"chosen tool has matching files", Tool::Rotate, {"/a.pdf", "/b.png"}, Tool::Rotate},
        {"a pdf wins over images", Tool::CompressVideo, {"/b.png", "/a.pdf"}, Tool::PdfToImages},
        {"GIFs only", Tool::CompressVideo, {"/a.gif", "/b.gif"}, Tool::RemoveBackground},
        {"lottie", Tool::Rotate, {"/anim.json"}, Tool::OptimizeLottie},
        {"svg", Tool::Rotate, {"/logo.svg"}, Tool::ExportSVG},
        {"video", Tool::Rotate, {"/clip.mov"}, Tool::CompressVideo},
        {"audio", Tool::Rotate, {"/song.wav"}, Tool::ConvertAudio},
        {"document", Tool::Rotate, {"/notes.docx"}, Tool::Markdown},
        {"files of no kind keep the tool", Tool::CompressPDF, {"/noext", "/x.unknownext"}, Tool::CompressPDF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each row, so that no inputs or pending pick carry over from the row
        // before.
        FakeState state;
        state->setSelectedTool(c.selected);
        state->setShowingSettings(true);
        state->open(c.files);
        ASSERT_TRUE(pumpUntil([&] { return scanned(*state.state); }));
        EXPECT_EQ(state->selectedTool(), c.expected);
        // Files handed over are shown, whether or not they change the tool.
        EXPECT_FALSE(state->showingSettings());
    }
}

// The wish to pick a tool is not tied to the scan that open() started. It waits for whichever scan
// is applied next and is then used up, even when that scan came from a plain add.
TEST(AppState, OnlyTheFirstAppliedScanAfterOpenPicksATool) {
    FakeState state;
    state->setSelectedTool(Tool::Rotate);
    state.fakes.engine->hold("/a.pdf");
    state->open({"/a.pdf"});
    state->clear();
    state->add({"/b.mp4"});  // overtakes the opened selection's scan
    ASSERT_TRUE(pumpUntil([&] { return scanned(*state.state); }));
    EXPECT_EQ(state->selectedTool(), Tool::CompressVideo) << "the newest scan applies and picks";
    state.fakes.engine->release("/a.pdf");
    // Rotate suits neither b.mp4 nor c.wav, so a pick still pending would move the tool away from
    // it. That it stays shows the wish was used up by the earlier scan.
    state->setSelectedTool(Tool::Rotate);
    state->add({"/c.wav"});
    ASSERT_TRUE(pumpUntil([&] { return scanned(*state.state); }));
    EXPECT_EQ(state->selectedTool(), Tool::Rotate) << "a plain add never picks";
}

// A change is saved once however many fields it touches. Of the changes tried, only the subfolder
// option alters which files are found and so scans again, and only theme and appearance apply the
// look again.
TEST(AppState, EveryOptionsChangeIsSavedAndOnlySomeRescanOrRestyle) {
    FakeState state;
    // A reference to the fake store's own list, so it grows as the state saves.
    const auto& saved = state.fakes.optionsStore->saved;
    std::vector<bool> seen;
    observe(state.state.get(), &AppState::options, &AppState::optionsChanged, state.state.get(),
            [&](const ToolOptions& options) { seen.push_back(options.glassUI); });
    EXPECT_EQ(seen, std::vector<bool>{true}) << "observe calls at once";

    struct Case {
        const char* name;
        std::function<void(ToolOptions&)> change;
        int rescans, looks;
    };
    // The rows run in order on one state, each on top of the last. A new row must therefore set a
    // value that differs from what the earlier rows left, or it counts as no change and the save
    // is missing.
    const Case cases[] = {
        {"plain option", [](ToolOptions& o) { o.resizePixels = 800; }, 0, 0},
        {"subfolders", [](ToolOptions& o) { o.includeSubfolders = false; }, 1, 0},
        {"theme", [](ToolOptions& o) { o.theme = AppTheme::Espresso; }, 0, 1},
        {"appearance", [](ToolOptions& o) { o.appearance = AppAppearance::Dark; }, 0, 1},
        {"theme and appearance at once", [](ToolOptions& o) { o.theme = AppTheme::Mist, o.appearance = AppAppearance::Light; }, 0, 1},
        {"glass", [](ToolOptions& o) { o.glassUI = false; }, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The three counters are read anew for each row, so a row states only what it adds itself.
        const std::size_t saves = saved.size();
        const int scans = state.fakes.engine->expansions();
        const int looks = state.fakes.looksApplied;
        state->updateOptions(c.change);
        ASSERT_TRUE(pumpUntil([&] { return scanned(*state.state); }));
        EXPECT_EQ(saved.size(), saves + 1);
        EXPECT_EQ(saved.back(), state->options());
        EXPECT_EQ(state.fakes.engine->expansions(), scans + c.rescans);
        EXPECT_EQ(state.fakes.looksApplied, looks + c.looks);
    }
    const std::size_t saves = saved.size();
    // The guard against needless saves compares whole records, so handing back the current one
    // stops before the store is reached.
    state->setOptions(state->options());
    EXPECT_EQ(saved.size(), saves) << "an equal record is no change";
    EXPECT_EQ(seen.back(), false);
}

// Until an answer is set, the fake chooser acts as if the user cancelled. Each request is still
// recorded, in call order, so the indexes below follow the four calls.
TEST(AppState, ChoosersAskWithTheirTextsAndChangeNothingWhenCancelled) {
    FakeState state;
    auto& chooser = *state.fakes.chooser;

    state->chooseFiles();
    state->chooseFolder();
    state->chooseOutputFolder();
    state->chooseAudioVideoImage();
    ASSERT_EQ(chooser.requests.size(), 4u);
    EXPECT_EQ(chooser.requests[0].pick, FileChooser::Pick::Files);
    EXPECT_TRUE(chooser.requests[0].allowsMultiple);
    EXPECT_EQ(chooser.requests[0].acceptText, "Add");
    EXPECT_EQ(chooser.requests[0].message, "Choose files or folders");
    EXPECT_EQ(chooser.requests[1].pick, FileChooser::Pick::Folder);
    EXPECT_EQ(chooser.requests[2].acceptText, "Use Folder");
    EXPECT_TRUE(chooser.requests[2].canCreateFolders);
    EXPECT_TRUE(chooser.requests[2].message.isEmpty());
    EXPECT_EQ(chooser.requests[3].pick, FileChooser::Pick::Image);
    EXPECT_EQ(chooser.requests[3].acceptText, "Use Image");
    EXPECT_EQ(chooser.requests[3].message, "Choose the picture to show in the videos");
    EXPECT_TRUE(state->inputs().empty());
    EXPECT_TRUE(state.fakes.optionsStore->saved.empty());

    // From here on the chooser answers. Nothing was saved during the cancelled round, so the saved
    // records start at index 0.
    chooser.answer = {"/out/folder"};
    state->chooseOutputFolder();
    const auto& saved = state.fakes.optionsStore->saved;
    // The path is saved before the location: the first record has the new folder but still
    // NextToOriginal, and the second turns to Custom. So Custom is never saved here without its
    // folder.
    ASSERT_EQ(saved.size(), 2u) << "path and location are two saved changes";
    EXPECT_EQ(saved[0].customOutputPath, "/out/folder");
    EXPECT_EQ(saved[0].outputLocation, OutputLocation::NextToOriginal);
    EXPECT_EQ(saved[1].outputLocation, OutputLocation::Custom);

    chooser.answer = {"/pictures/cover.png"};
    state->chooseAudioVideoImage();
    ASSERT_EQ(saved.size(), 4u);
    // The same order for the picture: its path goes in while CoverArt is still chosen, then
    // ChosenImage follows in a record of its own.
    EXPECT_EQ(saved[2].audioVideoImagePath, "/pictures/cover.png");
    EXPECT_EQ(saved[2].audioVideoPicture, AudioVideoPicture::CoverArt);
    EXPECT_EQ(saved[3].audioVideoPicture, AudioVideoPicture::ChosenImage);

    chooser.answer = {"/x/a.png", "/x/b.png"};
    state->chooseFiles();
    EXPECT_EQ(state->inputs(), (Paths{"/x/a.png", "/x/b.png"}));
}

// One finished job gives the state a result and a status to lose. open() drops only the results,
// while clear() drops the status and the inputs too.
TEST(AppState, OpenAndClearEmptyTheResults) {
    FakeState state;
    state->add({"/x/a.png"});
    state->setSelectedTool(Tool::Rotate);
    ASSERT_TRUE(pumpUntil([&] { return scanned(*state.state); }));
    state->run();
    // The fake engine keeps the job going until finish() is called, so the test first waits for
    // the job to have reached it.
    ASSERT_TRUE(pumpUntil([&] { return state.fakes.engine->runs() == 1; }));
    state.fakes.engine->finish();
    ASSERT_TRUE(pumpUntil([&] { return !state->isRunning(); }));
    ASSERT_EQ(state->results().size(), 1u);
    const QString summary = state->status();

    state->open({"/y/b.png"});
    EXPECT_TRUE(state->results().empty());
    EXPECT_EQ(state->status(), summary) << "open keeps the status";
    state->clear();
    EXPECT_TRUE(state->status().isEmpty());
    EXPECT_TRUE(state->inputs().empty());
    // Lets the scan end before the state goes out of scope.
    ASSERT_TRUE(pumpUntil([&] { return scanned(*state.state); }));
}

}  // namespace quarrix

namespace quarrix {

// propertyOffset() is where the class's own properties begin, after those inherited from QObject,
// so both the count and the loop leave objectName out. Adding or removing a property means
// changing the 17 here.
TEST(AppState, EveryPublishedValueIsAPropertyWithAChangeSignal) {
    FakeState state;
    const QMetaObject& meta = AppState::staticMetaObject;
    ASSERT_EQ(meta.propertyCount() - meta.propertyOffset(), 17);
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        SCOPED_TRACE(property.name());
        EXPECT_TRUE(property.hasNotifySignal());
        EXPECT_TRUE(property.read(state.state.get()).isValid()) << "readable through the meta-object as well";
    }
    QSignalSpy tool(state.state.get(), &AppState::selectedToolChanged);
    // setProperty() returns true only for a declared property that takes the value; with an
    // unknown name it would add a dynamic property and return false.
    EXPECT_TRUE(state->setProperty("selectedTool", QVariant::fromValue(Tool::Resize)));
    EXPECT_EQ(state->selectedTool(), Tool::Resize);
    state->setSelectedTool(Tool::Resize);
    // The one signal comes from the write through the meta-object. The spy was made after the
    // state, so nothing sent during construction is counted.
    EXPECT_EQ(tool.count(), 1) << "an unchanged value sends nothing";
}

}  // namespace quarrix
