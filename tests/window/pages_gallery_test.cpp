// The settings page, the recent jobs and the video size estimate in a light and a dark theme,
// saved as PNGs in the build folder (gallery/) for people to look at.
#include "window/main_window.h"

#include "look/pastel_background.h"
#include "look/theme_center.h"
#include "support/app_fakes.h"
#include "window/estimate_card.h"
#include "window/file_manager_menu.h"
#include "window/main_column.h"
#include "window/recent_section.h"
#include "window/settings_page.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quarrix {
namespace {

using testing::FakeState;
using testing::pumpUntil;

// Making the folder again does no harm when it already exists, so each call can do it. The pause
// before the grab lets pending layout and painting finish; without it a change made just before
// the call could be missing from the picture. The name becomes part of the file name, so two calls
// with the same name leave only the later picture.
void save(QWidget& widget, const std::string& name) {
    QDir().mkpath(QUARRIX_GALLERY_DIR);
    testing::settle(80);
    widget.grab().save(QStringLiteral(QUARRIX_GALLERY_DIR "/pages-%1.png").arg(QString::fromStdString(name)));
}

// Each test runs once for every pair here. A new pair also needs its own prefix in prefixOf.
const std::pair<AppTheme, AppAppearance> looks[] = {{AppTheme::Classic, AppAppearance::Light},
                                                    {AppTheme::Espresso, AppAppearance::Dark}};

// Looks at the theme alone: whatever isn't Classic gets the Espresso prefix, so a third theme
// would write over Espresso's pictures.
std::string prefixOf(AppTheme theme) { return theme == AppTheme::Classic ? "classic-light-" : "espresso-dark-"; }

// Runs one window job of the tool over the files, ending with the given results.
void runJob(FakeState& state, Tool tool, const Paths& files, ItemResults results) {
    // Drops the previous job's files, since the wait below compares the whole list with this job's
    // files.
    state->clear();
    state->setSelectedTool(tool);
    state->add(files);
    // Files are added by a scan that ends later, so the job may only start once the scan is over
    // and the list is complete. A failed ASSERT leaves just this function; the caller goes on to
    // its next step.
    ASSERT_TRUE(pumpUntil([&] { return !state->isScanning() && state->expanded().size() == files.size(); }));
    // Taken before the start, so the wait below can tell this job's engine run from those of
    // earlier jobs on the same state.
    const int runs = state.fakes.engine->runs();
    state->run();
    // The engine waits for its orders before the job can be stopped or finished.
    ASSERT_TRUE(pumpUntil([&] { return state->isRunning() && state.fakes.engine->runs() > runs; }));
    // Empty results stand for a job the user stopped: the stop is requested first, then the engine
    // is let go without results.
    if (results.empty()) {
        state->stop();
        state.fakes.engine->finish();
    } else {
        state.fakes.engine->finish(std::move(results));
    }
    // The next call clears and reuses the same state, so the job has to be over before this
    // returns.
    ASSERT_TRUE(pumpUntil([&] { return !state->isRunning(); }));
}

// Builds a finished result whose output lies beside its source. The suffix replaces the extension
// and must bring its own: "Beach day.jpg" with " (resized).jpg" gives "Beach day (resized).jpg".
ItemResult done(const std::filesystem::path& source, const std::string& suffix, std::int64_t in, std::int64_t out) {
    const auto output = source.parent_path() / (source.stem().string() + suffix);
    return ItemResult(source, Paths{output}, ItemResult::Status::Done, std::nullopt, in, out);
}

// Runs seven jobs, oldest first, one more than the recent section shows, so the first Resize job
// is the one left out of the cards. Between them they cover a very long name, a failed file, a
// stopped job and an output larger than its source.
void fillHistory(FakeState& state) {
    const std::filesystem::path home = "/home/sam/Pictures";
    runJob(state, Tool::Resize, {home / "Beach day.jpg", home / "Harbour.jpg"},
           {done(home / "Beach day.jpg", " (resized).jpg", 4'000'000, 900'000),
            done(home / "Harbour.jpg", " (resized).jpg", 3'500'000, 800'000)});
    runJob(state, Tool::CompressPDF, {"/home/sam/Documents/Quarterly report with appendices and the long tail.pdf"},
           {done("/home/sam/Documents/Quarterly report with appendices and the long tail.pdf", "-compressed.pdf",
                 12'000'000, 3'100'000)});
    runJob(state, Tool::CompressVideo, {"/home/sam/Videos/Interview.mov", "/home/sam/Videos/Broken.mp4"},
           {done("/home/sam/Videos/Interview.mov", "-compressed.mov", 420'000'000, 96'000'000),
            ItemResult::failed("/home/sam/Videos/Broken.mp4", std::runtime_error("This video can’t be read."))});
    runJob(state, Tool::ExtractText, {home / "Receipt.png"}, {done(home / "Receipt.png", ".txt", 300'000, 2'000)});
    // No results, so runJob takes its stopping branch and this job ends as stopped.
    runJob(state, Tool::Grayscale, {home / "a.jpg", home / "b.jpg", home / "c.jpg"}, {});
    runJob(state, Tool::ConvertAudio, {"/home/sam/Music/Voice memo.m4a"},
           {done("/home/sam/Music/Voice memo.m4a", ".mp3", 2'000'000, 1'400'000)});
    runJob(state, Tool::ExportSVG, {"/home/sam/Design/Logo.svg"}, {done("/home/sam/Design/Logo.svg", ".png", 8'000, 30'000)});
}

TEST(PagesGallery, SettingsPageInTwoThemes) {
    for (const auto& [theme, appearance] : looks) {
        FakeState state;
        // The chosen theme in the options and the look in ThemeCenter are set to the same pair, so
        // the page's choices agree with the colours it is painted in. The captures copy the two
        // loop bindings into the lambda.
        state->updateOptions([theme = theme, appearance = appearance](ToolOptions& options) {
            options.theme = theme;
            options.appearance = appearance;
        });
        ThemeCenter::shared().apply(theme, appearance);
        MainWindow window(*state.state);
        SettingsServices services = SettingsServices::system();
        services.session = {true, true};  // show the Wayland hint too
        // Handed over before showSettings, so the page opens with the replaced session.
        window.setSettingsServices(services);
        window.resize(1240, 1420);
        window.show();
        window.showSettings();
        save(window, prefixOf(theme) + "settings");
        // The same window again at its smallest, to show how the page copes with little room.
        window.resize(MainWindow::minimumSize);
        save(window, prefixOf(theme) + "settings-narrow");
    }
    // ThemeCenter is shared by the whole test program, so the look is put back for the tests that
    // follow.
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
}

TEST(PagesGallery, RecentJobsInTwoThemes) {
    for (const auto& [theme, appearance] : looks) {
        ThemeCenter::shared().apply(theme, appearance);
        FakeState state;
        MainWindow window(*state.state);
        window.resize(1240, 840);
        window.show();
        // Taken before fillHistory, while this state has no jobs yet.
        save(window, prefixOf(theme) + "recent-empty");
        fillHistory(state);
        ASSERT_EQ(state->history().size(), 7u);
        // Removes the last job's file and returns to Resize, so that the picture shows an idle
        // window with its history and not what the last job left behind.
        state->clear();
        state->setSelectedTool(Tool::Resize);
        testing::settle(50);
        QScrollArea* scroll = window.mainColumn()->scrollArea();
        // The scroll bar's maximum is right only after the new cards are laid out, which is why
        // the window settles first. Scrolling to the end brings the bottom of the column into the
        // picture.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        save(window, prefixOf(theme) + "recent");
        EXPECT_EQ(window.mainColumn()->recentSection()->model().count, "Latest 6 of 7");
        window.resize(MainWindow::minimumSize);
        testing::settle(50);
        // The narrower window changes the height of the content and with it the scroll range, so
        // the end has to be looked up again.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        save(window, prefixOf(theme) + "recent-narrow");
    }
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
}

TEST(PagesGallery, VideoEstimateInTwoThemes) {
    for (const auto& [theme, appearance] : looks) {
        ThemeCenter::shared().apply(theme, appearance);
        FakeState state;
        // Facts by name, as the engine would read them; one file can't be read.
        VideoInfoStore store([](const std::filesystem::path& file) {
            VideoInfo info;
            const std::string name = file.filename().string();
            if (name.starts_with("Broken")) throw std::runtime_error("This video can’t be read.");
            const bool phone = name.starts_with("Phone");
            // Names starting with "Drone" give the one 4K video; the others, the phone clip
            // included, are 1920 by 1080.
            info.naturalSize = name.starts_with("Drone") ? VideoSize{3840, 2160} : VideoSize{1920, 1080};
            // With the quarter turn, the phone's 1920 by 1080 frame stands upright, as 1080 by
            // 1920.
            info.isQuarterTurned = phone;
            info.duration = phone ? 42.4 : name.starts_with("Drone") ? 3725 : 185;
            info.frameRate = 30;
            info.videoBitrate = phone ? 16e6 : 45e6;
            info.audioChannels = 2;
            // Seconds times bits per second, divided by 8 for bytes: the phone clip gives 42.4 ×
            // 16,000,000 / 8 = 84,800,000. The drone video comes to about 21 billion, which a
            // 32-bit number couldn't hold.
            info.fileSize = int64_t(info.duration * info.videoBitrate / 8);
            return info;
        });
        const Paths files = {"/home/sam/Videos/Phone clip from the school concert, second half.mov",
                             "/home/sam/Videos/Drone over the harbour.mp4", "/home/sam/Videos/Broken.mp4",
                             "/home/sam/Videos/Kitchen timelapse.mp4", "/home/sam/Videos/Birthday.mp4"};
        state->add(files);
        ASSERT_TRUE(pumpUntil([&] { return !state->isScanning() && state->expanded().size() == files.size(); }));
        // Declared after the state and the store, so it is destroyed before them, together with
        // the card that the layout places in it and that was built from both.
        PastelBackground background;
        auto* column = new QVBoxLayout(&background);
        column->setContentsMargins(24, 24, 24, 24);
        auto* card = new EstimateCard(*state.state, store);
        column->addWidget(card);
        column->addStretch(1);
        background.resize(760, 440);
        background.show();
        // The facts arrive after the card is made; an earlier grab would show it still loading.
        ASSERT_TRUE(pumpUntil([&] { return !card->model().isLoading; }));
        save(background, prefixOf(theme) + "estimate");
        // The file manager's menu invitation, as the main column shows it while the menu is off.
        column->insertWidget(0, new FileManagerMenuCard);
        // Changes the options under the card already on show, so the second picture comes from the
        // same widget.
        state->updateOptions([](ToolOptions& options) { options.applyVideoPreset(VideoPreset::Smaller); });
        save(background, prefixOf(theme) + "estimate-smaller");
        // The two fours have different causes. Five files make four lines and "1 more", while the
        // heading counts the files that could be read, five less Broken.mp4.
        EXPECT_EQ(card->model().lines.size(), 4u);
        EXPECT_EQ(card->model().more, "…and 1 more");
        EXPECT_EQ(card->model().totals.heading, "Total of the 4 read so far");
    }
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
}

}  // namespace
}  // namespace quarrix
