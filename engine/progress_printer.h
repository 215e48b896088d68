// The command line's progress line: "\r" + "Compress: 3/10 (34%)" on standard error, rewritten
// in place. Workers report from many threads; a worker only hands its report over and never
// waits for the terminal. Every change of the finished count gets its own line, in order;
// reports in between that the terminal could not keep up with are merged into the newest.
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

    const std::string m_title;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Report> m_queue;
    int m_lastQueuedFinished = -1;
    bool m_isWriting = false;
    bool m_isEnding = false;
    std::thread m_writer;
};

}  // namespace quarrix
