// The command line's progress line: "\r" + "Compress: 3/10 (34%)" on standard error, rewritten
// in place. Workers report from many threads. A report made while nothing is being written is
// written by its own thread; any made meanwhile are handed to a writing thread, so at most one
// worker ever waits on a slow terminal. Every change of the finished count gets its own line, in
// order; reports in between that the terminal could not keep up with are merged into the newest.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace quarrix {

class ProgressPrinter {
public:
    explicit ProgressPrinter(std::string toolTitle);
    // Writes what is still queued, then stops the writing thread.
    ~ProgressPrinter();
    ProgressPrinter(const ProgressPrinter&) = delete;
    ProgressPrinter& operator=(const ProgressPrinter&) = delete;

    void report(int finished, int total, double fraction);
    // Returns once every report made so far is written.
    void flush();

    // The line for one report, with its leading carriage return.
    static std::string line(const std::string& toolTitle, int finished, int total, double fraction);

private:
    struct Report {
        int finished;
        int total;
        double fraction;
    };
    void writeLoop();
    void write(const Report& report) const;

    const std::string m_title;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Report> m_queue;
    int m_lastQueuedFinished = -1;
    bool m_isWriting = false;
    int m_flushWaiters = 0;
    bool m_isEnding = false;
    std::thread m_writer;
};

}  // namespace quarrix
