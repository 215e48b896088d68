// The main window in the states people see most (empty, a mixed selection, a running job, the
// results), in a light and a dark theme, saved as PNGs in the build folder (gallery/) for people
// to look at.
#include "window/main_window.h"

#include "app/files_and_folders_dialog.h"
#include "look/alert.h"
#include "look/fonts.h"
#include "look/theme_center.h"
#include "support/app_fakes.h"
#include "support/every_look.h"
#include "support/mini_pdf.h"
#include "support/temp_folder.h"
#include "support/scoped_environment.h"
#include "window/file_manager_menu.h"
#include "window/main_column.h"
#include "window/options_panel.h"
#include "window/password_prompt.h"
#include "window/sidebar_rows.h"
#include "window/tool_sidebar.h"
#include "window/thumbnail_loader.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <fstream>

#include <gtest/gtest.h>

namespace quarrix {
namespace {

using testing::FakeState;
using testing::pumpUntil;

// A small photo-like picture: a diagonal gradient between two colours with a sun.
void writePicture(const std::filesystem::path& file, QColor from, QColor to) {
    // A QImage made from a size starts with undefined pixels, but the gradient fill covers the
    // whole rectangle, so none of them reach the file.
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 320, 240);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(255, 240, 200));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(210, 90), 40, 40);
    // Painting ends before the image is saved, so the file gets the finished pixels. The save
    // names no format, so Qt takes it from the suffix, .jpg or .png here.
    painter.end();
    image.save(QString::fromStdString(file.string()));
}

// Writes eight files into a folder that must already exist and returns their paths in a fixed
// order. The gallery test below relies on that order: 0 to 3 are the pictures, 4 is the PDF, and
// the SVG, the MP3 and the Markdown note follow. A new kind of file therefore belongs at the end.
Paths mixedSelection(const std::filesystem::path& folder) {
    const std::pair<QColor, QColor> colours[] = {{QColor("#ff9a8b"), QColor("#6a82fb")},
                                                 {QColor("#43cea2"), QColor("#185a9d")},
                                                 {QColor("#f7971e"), QColor("#ffd200")},
                                                 {QColor("#c471f5"), QColor("#fa71cd")}};
    Paths files;
    const char* names[] = {"Beach day.jpg", "Harbour at dusk.jpg", "Sunflower field.png",
                           "Lavender and the long road home to the hills.jpg"};
    // The bound has to match both arrays, since a name and its colour pair share one index:
    // "Sunflower field.png" at index 2 runs from #f7971e to #ffd200.
    for (int index = 0; index < 4; ++index) {
        files.push_back(folder / names[index]);
        writePicture(files.back(), colours[index].first, colours[index].second);
    }
    files.push_back(folder / "Invoice March.pdf");
    testing::writeMiniPdf(files.back(), {testing::MiniPage{612, 792, "Invoice", false, {}, 0}});
    files.push_back(folder / "Logo.svg");
    // The unnamed stream is closed at the end of the statement, so the file is complete on disk
    // before its path is handed out.
    std::ofstream(files.back()) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40">)"
                                << R"(<circle cx="20" cy="20" r="18" fill="#7b5cff"/></svg>)";
    files.push_back(folder / "Interview.mp3");
    std::ofstream(files.back()) << "not really audio";
    files.push_back(folder / "Notes.md");
    std::ofstream(files.back()) << "# Notes\n";
    return files;
}

// Writes one picture per name and replaces the one from an earlier run. The name goes into the
// file name, so "classic-light-empty" becomes window-classic-light-empty.png.
void save(QWidget& window, const std::string& name) {
    // Succeeds too when the folder is already there, so each test can call save without preparing
    // anything.
    QDir().mkpath(QUARRIX_GALLERY_DIR);
    testing::settle(80);
    // The folder macro is joined to the literal beside it while compiling, so it has to be a plain
    // string literal. The grab renders the widget itself instead of reading the screen, so other
    // windows on top of it don't matter.
    window.grab().save(QStringLiteral(QUARRIX_GALLERY_DIR "/window-%1.png").arg(QString::fromStdString(name)));
}

// One window per look passes through the four states in turn, and each state builds on the one
// before: the files must be listed before the run, and the job must be running before it can
// report and finish.
TEST(WindowGallery, EmptySelectionRunningAndResultsInTwoThemes) {
    const std::pair<AppTheme, AppAppearance> looks[] = {{AppTheme::Classic, AppAppearance::Light},
                                                        {AppTheme::Espresso, AppAppearance::Dark}};
    for (const auto& [theme, appearance] : looks) {
        ThemeCenter::shared().apply(theme, appearance);
        // The prefix depends on the theme alone, so a second look with the same theme would
        // overwrite the first one's pictures unless the appearance is worked in here too.
        const std::string prefix = std::string(theme == AppTheme::Classic ? "classic-light" : "espresso-dark") + "-";
        // Locals are destroyed in reverse order, so the window goes first, then the state it
        // refers to, then the folder with the files on disk.
        testing::TempFolder folder;
        FakeState state;
        state->setSelectedTool(Tool::Grayscale);
        MainWindow window(*state.state);
        window.resize(MainWindow::defaultSize);
        window.show();
        save(window, prefix + "empty");

        const Paths files = mixedSelection(folder.path());
        state->add(files);
        // Both conditions count: the scan has to be over and all eight entries have to be there.
        // The later steps index into the files, so the test stops here if this never happens.
        ASSERT_TRUE(pumpUntil([&] { return !state->isScanning() && state->expanded().size() == files.size(); }));
        // Waits for the thumbnails of the long-named picture (index 3) and the PDF (index 4). The
        // size is part of the key, so 72 and 60 each name a separate cache entry. The outcome
        // isn't asserted: when the wait runs out, the test goes on and takes the picture as it is.
        pumpUntil([&] {
            return ThumbnailLoader::shared().isCached(ThumbnailLoader::key(files[3], 72)) &&
                   ThumbnailLoader::shared().isCached(ThumbnailLoader::key(files[4], 60));
        }, 5000);
        save(window, prefix + "selection");

        state->run();
        ASSERT_TRUE(pumpUntil([&] { return state->isRunning(); }));
        // Three of four items is 0.75, so the count and the fraction agree in the picture. The
        // report is sent once the job is seen running, and the job stays open until finish is
        // called further down.
        state.fakes.engine->report(3, 4, 0.75);
        ASSERT_TRUE(pumpUntil([&] { return state->currentDone() == 3; }));
        save(window, prefix + "running");

        ItemResults results;
        // Builds one result for each of the four pictures, the third of them skipped so that both
        // outcomes are in the image. The sizes after the job are 40000, 52345 and 77035 out of
        // 90000; the second one is 42% smaller.
        for (int index = 0; index < 4; ++index) {
            // The stem drops the suffix, so "Beach day.jpg" gives "Beach day (B&W).jpg" beside its
            // source. Only the path is made up here; this test writes no such file.
            const auto output = files[index].parent_path() / (files[index].stem().string() + " (B&W).jpg");
            if (index == 2)
                results.push_back(ItemResult::skipped(files[index], "Already black and white, so it was left alone."));
            else
                results.emplace_back(files[index], Paths{output}, ItemResult::Status::Done, std::nullopt, 90000,
                                     40000 + index * 12345);
        }
        state.fakes.engine->finish(results);
        ASSERT_TRUE(pumpUntil([&] { return !state->isRunning(); }));
        save(window, prefix + "results");
        // Short details ("90 KB → 52 KB · 42% smaller") stay on one line with the room there is.
        for (const QLabel* label : window.findChildren<QLabel*>()) {
            // The arrow picks out the labels that show a size before and after. Hidden labels are
            // passed over, because their height need not come from a finished layout.
            if (!label->isVisible() || !label->text().contains(QStringLiteral("→"))) continue;
            // With a line spacing of 16, a label on one line is about 16 high and passes, while a
            // wrapped one reaches 32 and fails.
            EXPECT_LT(label->height(), 2 * label->fontMetrics().lineSpacing()) << label->text().toStdString();
        }
    }
    // The theme centre is shared by the whole process, so the last look would otherwise carry over
    // into the tests that follow.
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
}

// Every tool's options panel, cut out of the window so its translucent card shows over the
// window's background, in a light and two dark looks.
TEST(WindowGallery, EveryToolsOptionsInThreeLooks) {
    // An empty folder stands in for the user's configuration, so saved settings from the machine
    // don't shape the pictures. It is declared before the environment change and so outlives it.
    testing::TempFolder config;
    testing::ScopedEnvironment folder("XDG_CONFIG_HOME", config.path().string());
    const std::tuple<AppTheme, AppAppearance, const char*> looks[] = {{AppTheme::Classic, AppAppearance::Light, "classic-light"},
                                                                      {AppTheme::Classic, AppAppearance::Dark, "classic-dark"},
                                                                      {AppTheme::Espresso, AppAppearance::Dark, "espresso-dark"}};
    QDir().mkpath(QUARRIX_GALLERY_DIR);
    for (const auto& [theme, appearance, name] : looks) {
        ThemeCenter::shared().apply(theme, appearance);
        ToolOptions options;
        options.outputLocation = OutputLocation::Custom;
        // A long path shows how the panel copes with one. It is only text in the options; the test
        // doesn't create the folder.
        options.customOutputPath = (QDir::homePath() + QStringLiteral("/Pictures/Exports for the spring catalogue")).toStdString();
        options.audioVideoPicture = AudioVideoPicture::ChosenImage;
        options.convertFormat = ImageFormat::Jpg;
        options.videoCodec = VideoCodec::Hevc;
        FakeState state(options);
        MainWindow window(*state.state);
        // Panels are cut out of the window's own picture, so what lies outside the window is lost.
        // The extra height leaves room for long ones.
        window.resize(1240, 1500);
        window.show();
        save(window, std::string("sidebar-") + name);
        for (Tool tool : allTools()) {
            state->setSelectedTool(tool);
            // Asked for again after each change of tool, so no pointer to a panel is kept across
            // the change.
            OptionsPanel* panel = window.mainColumn()->optionsPanel();
            // The panel has to have its new size before it is scrolled into view, and the
            // scrolling has to be done before its position is measured, hence a pause on either
            // side.
            testing::settle(30);
            window.mainColumn()->scrollArea()->ensureWidgetVisible(panel, 0, 0);
            testing::settle(30);
            // Converts the panel's corner to window coordinates, which depend on the scroll
            // position. A panel of 600 by 400 at (300, 200) is saved with a margin of 16, as 632
            // by 432 from (284, 184), less whatever falls outside the window.
            const QRect area(panel->mapTo(&window, QPoint(0, 0)), panel->size());
            window.grab(area.adjusted(-16, -16, 16, 16).intersected(window.rect()))
                .save(QStringLiteral(QUARRIX_GALLERY_DIR "/options-%1-%2.png").arg(name, QString::fromUtf8(rawValue(tool).data())));
        }
    }
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
}

// Takes the window at its smallest size through unfolded sections, folded sections, the settings
// page and two tools. The steps share one window, so their order decides what each picture shows.
TEST(WindowGallery, SidebarWithFoldedSectionsOnAShortWindow) {
    testing::TempFolder config;
    testing::ScopedEnvironment folder("XDG_CONFIG_HOME", config.path().string());
    ToolOptions options;
    options.convertFormat = ImageFormat::Jpg;
    options.outputLocation = OutputLocation::Custom;
    options.customOutputPath = (QDir::homePath() + QStringLiteral("/Pictures/Exports for the spring catalogue")).toStdString();
    FakeState state(options);
    state->setSelectedTool(Tool::Resize);
    MainWindow window(*state.state);
    window.resize(MainWindow::minimumSize);
    window.show();
    save(window, "short-unfolded");
    // Toggling flips the current state, so these two calls fold the sections only if they start
    // out unfolded. The fresh configuration folder keeps folds saved by the user out of it.
    window.sidebar()->toggle(ToolCategory::Pdf);
    window.sidebar()->toggle(ToolCategory::Image);
    testing::settle(600);
    save(window, "short-folded");
    state->setShowingSettings(true);
    testing::settle(300);
    save(window, "short-settings");
    // The widest rows in the narrowest window.
    for (Tool tool : {Tool::Convert, Tool::CompressVideo}) {
        state->setSelectedTool(tool);
        window.mainColumn()->scrollArea()->ensureWidgetVisible(window.mainColumn()->optionsPanel(), 0, 0);
        testing::settle(200);
        save(window, "short-" + std::string(rawValue(tool)));
    }
}

// What the window shows after the selection moved, as painted bit by bit on screen (the backing
// store), not as a fresh paint: the old row's shadow must not stay behind as a halo. Saved in
// every theme, dark, and compared with a fresh paint of the same place.
TEST(WindowGallery, TheSidebarLeavesNoHaloWhenTheSelectionMoves) {
    testing::TempFolder config;
    testing::ScopedEnvironment folder("XDG_CONFIG_HOME", config.path().string());
    QDir().mkpath(QUARRIX_GALLERY_DIR);
    for (const AppTheme theme : allCases<AppTheme>()) {
        ThemeCenter::shared().apply(theme, AppAppearance::Dark);
        FakeState state;
        state->setSelectedTool(Tool::Resize);
        MainWindow window(*state.state);
        window.resize(MainWindow::defaultSize);
        window.show();
        // The first selection has to reach the screen before it moves, or there would be no old
        // row left to find.
        testing::settle(300);
        // The pause after each move lets it be painted by itself; without it, several moves could
        // merge into a single repaint and hide a leftover.
        for (const Tool tool : {Tool::Compress, Tool::Convert, Tool::Grayscale}) {
            state->setSelectedTool(tool);
            testing::settle(120);
        }
        QWidget* sidebar = window.sidebar();
        // The margin of 12 takes in a shadow that spills over the sidebar's edge, and the
        // intersection keeps the area inside the window.
        const QRect area = QRect(sidebar->mapTo(&window, QPoint(0, 0)), sidebar->size()).adjusted(-12, -12, 12, 12)
                               .intersected(window.rect());
        // This reads what is really on the screen, while the next line has the window painted
        // anew. Both end up in the same format, so their pixels can be compared directly.
        const QImage painted = window.screen()->grabWindow(window.winId()).toImage().copy(area).convertToFormat(QImage::Format_RGB32);
        const QImage fresh = window.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        const QString name = QString::fromUtf8(rawValue(theme).data());
        painted.save(QStringLiteral(QUARRIX_GALLERY_DIR "/sidebar-moved-%1-dark.png").arg(name));
        // The loop below reads both images with the same coordinates, so they must be equally
        // large. That holds when one widget unit is one pixel: at a scale of 2, the grab would
        // double its size and the copied area would not.
        ASSERT_EQ(painted.size(), fresh.size());
        int differing = 0;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x) {
                const QColor a = painted.pixelColor(x, y), b = fresh.pixelColor(x, y);
                // Adds up the differences of the three channels. Grey 40 against grey 48 gives 24
                // and still passes; one step more in any channel counts as a differing pixel.
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 24)
                    ++differing;
            }
        // Up to 19 differing pixels are let through, so a few stray ones don't fail the test.
        EXPECT_LT(differing, 20) << name.toStdString() << ": stale pixels left where the selection was";
    }
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
}

TEST(WindowGallery, PasswordDialogs) {
    PasswordDialog protect(QStringLiteral("Protect"), true);
    protect.setTexts(PasswordTexts::chooseTitle, PasswordTexts::mismatch);
    protect.show();
    save(protect, "password-protect");
    PasswordDialog unlock(QStringLiteral("Open"), false);
    unlock.setTexts(PasswordTexts::unlockTitle(QStringLiteral("Quarterly report 2026.pdf")), PasswordTexts::unlockExplanation);
    unlock.show();
    save(unlock, "password-unlock");
}

// The file dialog the program falls back on where the desktop offers none, in the window's look.
TEST(WindowGallery, FallbackFileDialogInTwoThemes) {
    testing::TempFolder folder;
    // Only the files on disk matter here, as content for the dialog to list; the returned paths
    // aren't needed.
    mixedSelection(folder.path());
    for (const auto& [theme, appearance] : {std::pair{AppTheme::Classic, AppAppearance::Light},
                                            std::pair{AppTheme::Espresso, AppAppearance::Dark}}) {
        ThemeCenter::shared().apply(theme, appearance);
        FilesAndFoldersDialog dialog(QStringLiteral("Choose files or folders"));
        dialog.setDirectory(QString::fromStdString(folder.path().string()));
        dialog.resize(760, 460);
        dialog.show();
        // Compares the family alone, so the size given to the font has no part in the check.
        EXPECT_EQ(dialog.font().family(), Fonts::rounded(13).family());
        save(dialog, std::string("file-dialog-") + (theme == AppTheme::Classic ? "classic-light" : "espresso-dark"));
    }
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
}

// The question before Files is restarted, as the menu is off and on, in every look.
TEST(WindowGallery, FileManagerMenuQuestionInEveryLook) {
    for (const testing::Look& look : testing::everyLook()) {
        ThemeCenter::shared().apply(look.theme, look.appearance);
        for (const bool menuIsOn : {false, true}) {
            // The question is shown but never asked, so nothing waits for an answer and no file
            // manager is restarted by the test.
            const auto alert = fileManagerMenuQuestion(menuIsOn);
            // The order of the buttons matters: finishFileManagerMenu takes answer 0 as the
            // consent to restart.
            EXPECT_EQ(alert->button(0)->text(), QStringLiteral("Restart Files"));
            EXPECT_EQ(alert->button(1)->text(), QStringLiteral("Cancel"));
            alert->show();
            save(*alert, "files-restart-" + std::string(menuIsOn ? "on-" : "off-") + look.name.toStdString());
        }
    }
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
}

// Keyboard focus in every look: the accent ring around a sidebar row and around a button, and
// the settings page, whose greyed appearance choice shows the theme's own look.
TEST(WindowGallery, KeyboardFocusAndSettingsInEveryLook) {
    for (const testing::Look& look : testing::everyLook()) {
        FakeState state;
        // The look goes into the state's options as well as the theme centre, so that the chosen
        // settings and the painted look agree.
        state->updateOptions([&look](ToolOptions& options) {
            options.theme = look.theme;
            options.appearance = look.appearance;
        });
        ThemeCenter::shared().apply(look.theme, look.appearance);
        MainWindow window(*state.state);
        window.resize(1240, 840);
        window.show();
        window.activateWindow();
        // A widget gets the keyboard focus only in an active window, so without this the pictures
        // would show no focus at all.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Qt sets this flag when the user moves the focus by keyboard. No key is pressed here, so
        // the test sets it itself.
        window.setAttribute(Qt::WA_KeyboardFocusChange);
        window.sidebar()->row(Tool::Resize)->setFocus(Qt::TabFocusReason);
        testing::settle();
        save(window, "focus-sidebar-" + look.name.toStdString());
        // Finds the button by its exact text, including the single ellipsis character. If the text
        // changed, the focus would stay on the sidebar row and the picture would show that
        // instead.
        for (QAbstractButton* button : window.mainColumn()->findChildren<QAbstractButton*>())
            if (button->text() == QStringLiteral("Choose Files…")) button->setFocus(Qt::TabFocusReason);
        testing::settle();
        save(window, "focus-button-" + look.name.toStdString());
        window.showSettings();
        testing::settle();
        save(window, "settings-" + look.name.toStdString());
    }
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
}

}  // namespace
}  // namespace quarrix
