// Stopping a command-line run with a signal: the job stops through its control, the result
// lines so far are printed, nothing staged or partial is left, and the exit status tells which
// signal it was.
#include "support/media_tools.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quarrix {

using testing::TempFolder;

namespace {

struct Stopped {
    std::string out;
    int status = -1;
};

// Starts `quarrix --cli arguments…`, waits until its progress line shows that the job is under
// way, sends `signals` one after another and collects what it printed.
Stopped runAndSignal(const std::vector<std::string>& arguments, const std::vector<int>& signals,
                     const std::filesystem::path& outFile) {
    int errPipe[2];
    if (::pipe(errPipe) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::close(errPipe[0]);
        std::vector<char*> argv{const_cast<char*>(QUARRIX_BINARY), const_cast<char*>("--cli")};
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(QUARRIX_BINARY, argv.data());
        ::_exit(127);
    }
    ::close(errPipe[1]);
    // The first progress report comes from inside a file's work, after the handlers are set.
    std::string err;
    char buffer[256];
    while (err.find('%') == std::string::npos) {
        pollfd ready{errPipe[0], POLLIN, 0};
        if (::poll(&ready, 1, 60'000) <= 0) break;
        const ssize_t count = ::read(errPipe[0], buffer, sizeof buffer);
        if (count <= 0) break;
        err.append(buffer, static_cast<std::size_t>(count));
    }
    for (int number : signals) {
        ::kill(child, number);
        ::usleep(20'000);
    }
    while (::read(errPipe[0], buffer, sizeof buffer) > 0) {
    }
    ::close(errPipe[0]);
    int raw = 0;
    ::waitpid(child, &raw, 0);
    return {testing::readFile(outFile), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
}

}  // namespace

TEST(InterruptWatch, ASignalStopsTheJobCleansUpAndExitsWithItsStatus) {
    TempFolder temp;
    const auto videos = temp / "videos";
    std::filesystem::create_directory(videos);
    // Long enough that no encode can finish between the first progress line and the signal.
    ASSERT_TRUE(testing::ffmpeg("-f lavfi -i testsrc=size=1280x720:rate=30 -t 30 -pix_fmt yuv420p -c:v libx264 "
                                "-preset ultrafast -g 300",
                                videos / "a.mp4"));
    std::filesystem::copy_file(videos / "a.mp4", videos / "b.mp4");
    std::filesystem::copy_file(videos / "a.mp4", videos / "c.mp4");

    struct Case {
        const char* name;
        std::vector<int> signals;
        int status;
    };
    const Case cases[] = {
        {"Ctrl+C", {SIGINT}, 130},
        {"terminate", {SIGTERM}, 143},
        {"hang-up", {SIGHUP}, 129},
        {"twice: leave at once", {SIGINT, SIGINT}, 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Stopped run = runAndSignal({"compress-video", "--preset", "high", videos.string()}, c.signals, temp / "out");
        EXPECT_EQ(run.status, c.status);
        if (c.signals.size() == 1) {
            EXPECT_NE(run.out.find("– a.mp4: Stopped"), std::string::npos) << run.out;
            EXPECT_NE(run.out.find("Finished in"), std::string::npos) << run.out;
        }
        // No partial output and no hidden staging folder beside the videos.
        EXPECT_EQ(temp.entries("videos"), (std::vector<std::string>{"a.mp4", "b.mp4", "c.mp4"}));
    }
}

}  // namespace quarrix
