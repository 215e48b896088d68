// Ctrl+C, SIGTERM and SIGHUP during a command-line run. The first one stops the job through its
// JobControl, so every engine ends its file the normal way: partial outputs and staging folders
// are removed and the result lines so far are printed. A second one ends the process at once,
// after removing the staging folders that are still open.
#pragma once

#include "convert/job/job_control.h"

#include <atomic>
#include <thread>

namespace quarrix {

class InterruptWatch {
public:
    // Installs the handlers for the life of the object; only one may exist at a time.
    explicit InterruptWatch(JobControl& control);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // The signal that stopped the job, or 0 when none came.
    int signalNumber() const { return m_signal.load(); }
    // The exit status of a run that a signal stopped: 128 + its number (130 for Ctrl+C).
    int exitStatus() const { return 128 + signalNumber(); }

private:
    void watch();

    JobControl& m_control;
    std::atomic<int> m_signal{0};
    int m_pipe[2] = {-1, -1};
    std::thread m_watcher;
};

}  // namespace quarrix
