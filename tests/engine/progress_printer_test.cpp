/*
 * Checks progress reporting in two ways: eight threads share one printer while standard error goes
 * to a file, and the line formatter is called directly. The threaded test depends on its order:
 * redirect, report, join, flush, then read the file, which also puts the real standard error back.
 * Each finished count encodes its thread and its position, so the parsed text alone reveals a
 * lost, repeated or reordered report.
 */
#include "engine/progress_printer.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quarrix {

namespace {

// Standard error goes to a file for the life of the object.
class CapturedStandardError {
public:
    explicit CapturedStandardError(const std::filesystem::path& file) : m_file(file) {
        // Text still buffered from earlier output goes to the old target first, not into the
        // capture.
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int target = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(target, STDERR_FILENO);
        ::close(target);
    }
    ~CapturedStandardError() { restore(); }
    std::string text() {
        restore();
        std::ifstream in(m_file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    // Runs once: text() calls it before reading, and the -1 left in m_saved makes the destructor's
    // later call do nothing.
    void restore() {
        if (m_saved < 0) return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    std::filesystem::path m_file;
    int m_saved = -1;
};

}  // namespace

TEST(ProgressPrinter, ReportsFromManyThreadsComeOutWholeOnceEachAndInEachThreadsOrder) {
    testing::TempFolder folder;
    CapturedStandardError captured(folder.path() / "stderr.txt");
    constexpr int threadCount = 8;
    constexpr int reportsPerThread = 400;
    {
        // The inner scope destroys the printer before the captured text is read.
        ProgressPrinter printer("Compress");
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back([&printer, t] {
                // Distinct finished counts, so no report may be merged into another.
                for (int i = 1; i <= reportsPerThread; ++i) printer.report(t * 10000 + i, 99999, 0.5);
            });
        for (auto& thread : threads) thread.join();
        printer.flush();
    }
    const std::string text = captured.text();

    std::map<int, int> lastOfThread;
    int lines = 0;
    std::istringstream in(text);
    std::string line;
    ASSERT_EQ(text.front(), '\r');
    std::getline(in, line, '\r');  // the empty piece before the first carriage return
    while (std::getline(in, line, '\r')) {
        ++lines;
        int finished = 0;
        int total = 0;
        int percent = 0;
        char tail = 0;
        // For "Compress: 30007/99999 (50%)" the four conversions give 30007, 99999, 50 and '%';
        // thread 3 sent it as its 7th report.
        ASSERT_EQ(std::sscanf(line.c_str(), "Compress: %d/%d (%d%c", &finished, &total, &percent, &tail), 4) << line;
        EXPECT_EQ(total, 99999);
        EXPECT_EQ(percent, 50);
        EXPECT_EQ(tail, '%');
        EXPECT_EQ(line.back(), ')') << line;
        const int thread = finished / 10000;
        // A missing map entry starts at 0, so a thread's first report must be 1.
        EXPECT_EQ(finished % 10000, lastOfThread[thread] + 1) << "thread " << thread << " out of order or lost";
        lastOfThread[thread] = finished % 10000;
    }
    EXPECT_EQ(lines, threadCount * reportsPerThread);
    for (int t = 0; t < threadCount; ++t) EXPECT_EQ(lastOfThread[t], reportsPerThread);
}

TEST(ProgressPrinter, LineHoldsTheCountsAndTheWholePercent) {
    // 34.56 percent becomes 34: the fraction is cut off, not rounded.
    EXPECT_EQ(ProgressPrinter::line("Compress", 3, 10, 0.3456), "\rCompress: 3/10 (34%)");
    EXPECT_EQ(ProgressPrinter::line("Merge PDFs", 0, 1, 0.0), "\rMerge PDFs: 0/1 (0%)");
    EXPECT_EQ(ProgressPrinter::line("Resize", 20000, 20000, 1.0), "\rResize: 20000/20000 (100%)");
}

}  // namespace quarrix
