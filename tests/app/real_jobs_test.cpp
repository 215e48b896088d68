// Jobs through the real engine: several queued jobs on generated pictures run one after the
// other, obey pause, resume, stop and cancel all, and leave exactly what the command line leaves.
#include "app/app_state.h"
#include "app/real_services.h"

#include "support/app_fakes.h"
#include "support/shell.h"
#include "support/temp_folder.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace quarrix {

namespace {

using testing::pumpUntil;

// Sends five jobs through an AppState with the real engine and clock and judges them by the files
// they leave. Generated pictures are copied and recorded before anything runs; the queue works on
// the originals and the command line on the copies. The first job is paused and resumed, the third
// is stopped, and the fourth cancels everything, which also drops the fifth. Finished jobs must
// match the command line byte for byte, and the others must leave their folders as they were.
void writePictures(const std::filesystem::path& folder, int count) {
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        // The width of 40 + i and the blue shift of i * 20 make the pictures of a folder differ,
        // so an output saved under another picture's name would be noticed.
        QImage picture(40 + i, 30, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 6, y * 8, (x + y + i * 20) % 256));
        // ASSERT_TRUE needs a function that returns void, and it leaves only this helper: the
        // calling test carries on.
        ASSERT_TRUE(picture.save(QString::fromStdString((folder / ("picture " + std::to_string(i) + ".png")).string())));
    }
}

// Every file of a folder tree with its bytes, by relative name.
std::map<std::string, std::string> contents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream input(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << input.rdbuf();
        // Relative names let two trees in different places compare equal, and the map sorts them,
        // so the order in which the directory is read does not matter.
        files[std::filesystem::relative(entry.path(), folder).string()] = bytes.str();
    }
    return files;
}

// Comparing names before bytes makes a missing or extra file fail with a readable list.
std::vector<std::string> names(const std::map<std::string, std::string>& files) {
    std::vector<std::string> result;
    for (const auto& [name, bytes] : files) result.push_back(name);
    return result;
}

}  // namespace

TEST(RealJobs, QueuedJobsRunInTurnObeyControlsAndLeaveWhatTheCommandLineLeaves) {
    testing::ensureApplication();
    testing::TempFolder temp;
    struct Folder {
        const char* name;
        Tool tool;
        const char* cliName;
        int pictures;
    };
    // Array order is run order, and the controls and history checks below depend on it. The counts
    // matter too: 6 returns in "0 of 6" and 3 in "3 not started".
    const Folder folders[] = {{"rotate", Tool::Rotate, "rotate", 6},
                              {"grayscale", Tool::Grayscale, "grayscale", 4},
                              {"resize", Tool::Resize, "resize", 3},
                              {"compress", Tool::Compress, "compress", 3},
                              {"convert", Tool::Convert, "convert", 2}};
    std::map<std::string, std::map<std::string, std::string>> before;
    for (const auto& folder : folders) {
        writePictures(temp / folder.name, folder.pictures);
        std::filesystem::create_directories(temp / "cli");
        std::filesystem::copy(temp / folder.name, temp / "cli" / folder.name, std::filesystem::copy_options::recursive);
        before[folder.name] = contents(temp / folder.name);
    }

    testing::Fakes fakes;
    AppServices services = fakes.services();
    // Replaces two of the fakes; the other services stay fake.
    services.engine = std::make_unique<ProcessorEngine>();
    services.clock = std::make_unique<SystemClock>();
    AppState state(std::move(services));

    // Stop the third job and cancel everything at the fourth as soon as each starts: queued calls
    // land before the job's own collection reports back.
    QObject::connect(&state, &AppState::currentChanged, &state, [&](const OptionalJob& job) {
        // Queued, because a direct call would enter AppState again while it is still emitting this
        // signal.
        if (job && job->tool == Tool::Resize) QMetaObject::invokeMethod(&state, [&] { state.stop(); }, Qt::QueuedConnection);
        if (job && job->tool == Tool::Compress)
            QMetaObject::invokeMethod(&state, [&] { state.cancelAll(); }, Qt::QueuedConnection);
    });
    for (const auto& folder : folders) state.runFromFinder(folder.tool, {temp / folder.name}, std::nullopt);
    // Comes before the event loop runs again. The first job is already current, which leaves four
    // of the five in the queue.
    state.pause();
    ASSERT_EQ(state.queue().size(), 4u);

    // The total arrives although the job is paused: pausing holds back the work on files, not the
    // collecting of them.
    ASSERT_TRUE(pumpUntil([&] { return state.currentTotal() == 6; }));
    // Gives a file that was started despite the pause time to leave a trace on disk.
    testing::settle(500);
    EXPECT_EQ(contents(temp / "rotate"), before["rotate"]) << "a paused job starts no file";
    EXPECT_EQ(state.status(), "Paused · Rotate & Flip: 0 of 6");
    state.resume();

    ASSERT_TRUE(pumpUntil([&] { return !state.isRunning(); }, 60000));
    // Four records for five jobs: "convert" was still waiting when everything was cancelled, so it
    // leaves none. The newest comes first, which puts the first job at index 3.
    ASSERT_EQ(state.history().size(), 4u);
    EXPECT_EQ(state.history()[3].headline(), "Rotate & Flip finished");
    EXPECT_EQ(state.history()[2].headline(), "Black & White finished");
    EXPECT_EQ(state.history()[1].headline(), "Resize stopped");
    EXPECT_EQ(state.history()[0].headline(), "Compress stopped");
    // The expected text is exactly 25 characters long; whatever follows the last separator is not
    // compared.
    EXPECT_EQ(state.history()[1].summary.left(25), "0 done · 3 not started · ");
    EXPECT_EQ(state.status(), state.history()[0].summary);
    EXPECT_TRUE(state.queue().empty());

    for (const auto* name : {"rotate", "grayscale"}) {
        SCOPED_TRACE(name);
        const std::string cliTool = name;
        const std::string command = testing::shellQuoted(QUARRIX_BINARY) + " --cli " + cliTool + " " +
                                    testing::quoted(temp / "cli" / name) + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const auto fromQueue = contents(temp / name);
        // Without this, two folders in which nothing had been written would pass the comparisons
        // below.
        EXPECT_GT(fromQueue.size(), before[name].size());
        EXPECT_EQ(names(fromQueue), names(contents(temp / "cli" / name)));
        EXPECT_EQ(fromQueue, contents(temp / "cli" / name));
    }
    for (const auto* name : {"resize", "compress", "convert"}) EXPECT_EQ(contents(temp / name), before[name]) << name;
}

}  // namespace quarrix
